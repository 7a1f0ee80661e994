#include "hosts/common/settings.h"

#include <string_view>

#include "dos/char_set.h"

namespace {
constexpr std::uint32_t RATE_MIN = 8000;
constexpr std::uint32_t RATE_MAX = 192000;

std::string bad(const char* name, const char* value, const char* why) {
  return std::string("error: ") + name + "=" + value + ": " + why + "\n";
}

// A file name with something before its .wav, .flac, .ogg, .opus or .mp3,
// in the name's last component.
bool audio_file_name(const char* value) {
  const std::string_view v(value);
  for (std::string_view ext : {".wav", ".flac", ".ogg", ".opus", ".mp3"}) {
    if (!ends_with_ignoring_case(v, ext)) continue;
    const std::string_view stem = v.substr(0, v.size() - ext.size());
    return !stem.empty() && !stem.ends_with('/');
  }
  return false;
}

// The standard streams by the names a shell user gives them. An output is
// a file written beside its target and renamed over it, and the streams
// carry the program's own lines: neither can take one.
bool names_a_standard_stream(std::string_view value) {
  return value == "-" || value == "/dev/stdout" || value == "/dev/stderr";
}

constexpr const char* NOT_A_STREAM =
    "standard output and error carry the program's own lines, and an output is a file written beside its target "
    "and renamed over it; name a file";

// A keyword of a setting, its letters in any case (OFF, Device, NONE).
bool is_keyword(std::string_view value, std::string_view keyword) {
  return value.size() == keyword.size() && ends_with_ignoring_case(value, keyword);
}

bool parse_audio(const char* value, MachineSettings& s, std::string& error) {
  const std::string_view v(value);
  if (is_keyword(v, "none")) {
    s.audio = MachineSettings::Audio::none;
  } else if (is_keyword(v, "device")) {
    s.audio = MachineSettings::Audio::device;
  } else if (is_keyword(v, "device:?")) {
    s.audio = MachineSettings::Audio::list_devices;
  } else if (v.size() >= 7 && is_keyword(v.substr(0, 7), "device:")) {
    if (v.size() == 7) {
      error = bad("SNRL_AUDIO", value, "no device name after \"device:\"");
      return false;
    }
    s.audio = MachineSettings::Audio::device;
    s.device_name = v.substr(7);
  } else if (audio_file_name(value)) {
    s.audio = MachineSettings::Audio::file;
    s.audio_path = v;
  } else {
    error = bad("SNRL_AUDIO", value,
                "expected device, device:NAME, device:?, none, or a file name ending in .wav, .flac, .ogg, .opus or .mp3");
    return false;
  }
  return true;
}

bool parse_clock(const char* value, MachineSettings& s, std::string& error) {
  const std::string_view v(value);
  if (v == "2.4576") {
    s.clock_hz = 2457600;
  } else if (v == "1.9968") {
    s.clock_hz = 1996800;
  } else {
    error = bad("SNRL_CLOCK", value, "expected 2.4576 or 1.9968 (the timer clock in MHz)");
    return false;
  }
  return true;
}

bool parse_rate(const char* value, MachineSettings& s, std::string& error) {
  const std::string_view v(value);
  std::uint32_t rate = 0;
  bool whole = !v.empty() && v.size() <= 9;  // nine digits cannot overflow 32 bits
  for (char c : v) {
    if (c < '0' || c > '9') whole = false;
    if (whole) rate = rate * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (!whole || rate < RATE_MIN || rate > RATE_MAX) {
    error = bad("SNRL_RATE", value, "expected a whole number of samples per second from 8000 to 192000");
    return false;
  }
  s.rate = rate;
  return true;
}
bool parse_progress(const char* value, MachineSettings& s, std::string& error) {
  const std::string_view v(value);
  if (!is_keyword(v, "on") && !is_keyword(v, "off")) {
    error = bad("SNRL_PROGRESS", value, "expected on or off");
    return false;
  }
  s.progress = is_keyword(v, "on");
  return true;
}

// After the rate: an explicit corner is checked against it.
bool parse_speaker(const char* value, MachineSettings& s, std::string& error) {
  const std::string_view v(value);
  if (is_keyword(v, "on")) {
    s.speaker = machine_speaker_band();
    return true;
  }
  if (is_keyword(v, "off")) {
    s.speaker = SpeakerBand{};
    return true;
  }
  std::string why;
  if (!parse_speaker_band(v, s.rate, s.speaker, why)) {
    error = bad("SNRL_SPEAKER", value, why.c_str());
    return false;
  }
  return true;
}
}  // namespace

bool parse_settings(const SettingsText& text, MachineSettings& settings, std::string& error) {
  settings = MachineSettings{};
  const char* const values[] = {text.audio, text.clock, text.rate, text.trace, text.progress, text.speaker};
  const char* const names[] = {"SNRL_AUDIO", "SNRL_CLOCK", "SNRL_RATE", "SNRL_TRACE", "SNRL_PROGRESS", "SNRL_SPEAKER"};
  for (int i = 0; i < 6; ++i) {
    if (values[i] && !*values[i]) {
      error = std::string("error: ") + names[i] + " is set but empty\n";
      return false;
    }
  }
  const char* const outputs[] = {text.audio, text.trace};
  const char* const output_names[] = {"SNRL_AUDIO", "SNRL_TRACE"};
  for (int i = 0; i < 2; ++i) {
    if (outputs[i] && names_a_standard_stream(outputs[i])) {
      error = bad(output_names[i], outputs[i], NOT_A_STREAM);
      return false;
    }
  }
  if (text.audio && !parse_audio(text.audio, settings, error)) return false;
  if (text.clock && !parse_clock(text.clock, settings, error)) return false;
  if (text.rate && !parse_rate(text.rate, settings, error)) return false;
  if (text.progress && !parse_progress(text.progress, settings, error)) return false;
  if (text.speaker && !parse_speaker(text.speaker, settings, error)) return false;
  if (text.trace) {
    settings.trace_path = text.trace;
    settings.trace_vcd = ends_with_ignoring_case(text.trace, ".vcd");
  }
  return true;
}
