#include "hosts/common/settings.h"

#include <string_view>

#include "dos/char_set.h"

const char AUDIO_SETTING[] = "SNRL_AUDIO";
const char TRACE_SETTING[] = "SNRL_TRACE";

namespace {
constexpr std::uint32_t RATE_MIN = 8000;
constexpr std::uint32_t RATE_MAX = 192000;

// A file name with something before its .wav, .flac, .ogg, .opus or .mp3,
// in the name's last component.
bool audio_file_name(std::string_view v) {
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

bool parse_audio(std::string_view v, MachineSettings& s, std::string& why) {
  if (is_keyword(v, "none")) {
    s.audio = MachineSettings::Audio::none;
  } else if (is_keyword(v, "device")) {
    s.audio = MachineSettings::Audio::device;
  } else if (is_keyword(v, "device:?")) {
    s.audio = MachineSettings::Audio::list_devices;
  } else if (v.size() >= 7 && is_keyword(v.substr(0, 7), "device:")) {
    if (v.size() == 7) {
      why = "no device name after \"device:\"";
      return false;
    }
    s.audio = MachineSettings::Audio::device;
    s.device_name = v.substr(7);
  } else if (audio_file_name(v)) {
    s.audio = MachineSettings::Audio::file;
    s.audio_path = v;
  } else {
    return false;
  }
  return true;
}

bool parse_clock(std::string_view v, MachineSettings& s, std::string&) {
  if (v == "2.4576") {
    s.clock_hz = 2457600;
  } else if (v == "1.9968") {
    s.clock_hz = 1996800;
  } else {
    return false;
  }
  return true;
}

bool parse_rate(std::string_view v, MachineSettings& s, std::string&) {
  std::uint32_t rate = 0;
  bool whole = !v.empty() && v.size() <= 9;  // nine digits cannot overflow 32 bits
  for (char c : v) {
    if (c < '0' || c > '9') whole = false;
    if (whole) rate = rate * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (!whole || rate < RATE_MIN || rate > RATE_MAX) return false;
  s.rate = rate;
  return true;
}

// After the rate: an explicit corner is checked against it.
bool parse_speaker(std::string_view v, MachineSettings& s, std::string& why) {
  if (is_keyword(v, "on")) {
    s.speaker = machine_speaker_band();
    return true;
  }
  if (is_keyword(v, "off")) {
    s.speaker = SpeakerBand{};
    return true;
  }
  return parse_speaker_band(v, s.rate, s.speaker, why);
}

bool parse_trace(std::string_view v, MachineSettings& s, std::string&) {
  s.trace_path = v;
  s.trace_vcd = ends_with_ignoring_case(v, ".vcd");
  return true;
}

bool parse_progress(std::string_view v, MachineSettings& s, std::string&) {
  if (!is_keyword(v, "on") && !is_keyword(v, "off")) return false;
  s.progress = is_keyword(v, "on");
  return true;
}

// name, values, default, usage, in a page, an output, parser.
constexpr Setting SETTINGS[] = {
    {AUDIO_SETTING, "device | device:NAME | device:? | none | .wav | .flac | .ogg | .opus | .mp3", "device",
     "device, device:NAME, device:?, none, or a file name ending in .wav, .flac, .ogg, .opus or .mp3", true, true,
     parse_audio},
    {"SNRL_CLOCK", "2.4576 | 1.9968", "2.4576", "2.4576 or 1.9968 (the timer clock in MHz)", true, false,
     parse_clock},
    {"SNRL_RATE", "8000 | 192000", "48000", "a whole number of samples per second from 8000 to 192000", true, false,
     parse_rate},
    {"SNRL_SPEAKER", "on | off | hp3@120+lp2@4800", "on",
     "on, off, or a filter list such as hp3@120+lp2@4800",
     true, false, parse_speaker},
    {TRACE_SETTING, ".vcd", "none", "a file name; one ending in .vcd gets a Value Change Dump", false, true,
     parse_trace},
    {"SNRL_PROGRESS", "on | off", "on", "on or off", false, false, parse_progress},
};

std::string bad(const Setting& setting, const char* value, std::string_view why) {
  return std::string("error: ") + setting.name + "=" + value + ": " + std::string(why) + "\n";
}

}  // namespace

std::span<const Setting> machine_settings_table() { return SETTINGS; }

std::string settings_notice() {
  // The names share their prefix up to its '_': written once, the rest in
  // braces, so that the line stays under 80 columns.
  const std::string_view first(SETTINGS[0].name);
  const std::string_view prefix = first.substr(0, first.find('_') + 1);
  std::string line = "emulated PC-9800: " + std::string(prefix) + "{";
  for (const Setting& setting : SETTINGS) {
    if (&setting != &SETTINGS[0]) line += ",";
    line += std::string_view(setting.name).substr(prefix.size());
  }
  return line + "}; see man snrl";
}

bool parse_settings(const SettingLookup& lookup, MachineSettings& settings, std::string& error) {
  settings = MachineSettings{};
  const char* values[std::size(SETTINGS)];
  for (std::size_t i = 0; i < std::size(SETTINGS); ++i) values[i] = lookup(SETTINGS[i]);
  for (std::size_t i = 0; i < std::size(SETTINGS); ++i) {
    if (values[i] && !*values[i]) {
      error = std::string("error: ") + SETTINGS[i].name + " is set but empty\n";
      return false;
    }
  }
  for (std::size_t i = 0; i < std::size(SETTINGS); ++i) {
    if (SETTINGS[i].output && values[i] && names_a_standard_stream(values[i])) {
      error = bad(SETTINGS[i], values[i], NOT_A_STREAM);
      return false;
    }
  }
  for (std::size_t i = 0; i < std::size(SETTINGS); ++i) {
    if (!values[i]) continue;
    std::string why;
    if (!SETTINGS[i].parse(values[i], settings, why)) {
      error = bad(SETTINGS[i], values[i], why.empty() ? "expected " + std::string(SETTINGS[i].usage) : why);
      return false;
    }
  }
  return true;
}
