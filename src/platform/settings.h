// The emulated machine's settings, read once from the environment when the
// machine is created (the command line belongs to the player):
//
//   SNRL_AUDIO  device | device:NAME | none | PATH ending in .wav or .flac
//               (default device)
//   SNRL_CLOCK  2.4576 | 1.9968: the 8253's input clock in MHz (default 2.4576)
//   SNRL_RATE   output samples per second, a whole number 8000 to 192000
//               (default 48000)
//   SNRL_TRACE  PATH of the trace file (default: no trace)
//
// A variable that is set but empty is a bad value, not the default.
#pragma once

#include <cstdint>
#include <string>

struct MachineSettings {
  enum class Audio { device, file, none };
  Audio audio = Audio::device;
  std::string device_name;           // Audio::device: empty for the default device
  std::string audio_path;            // Audio::file
  std::uint32_t clock_hz = 2457600;  // 2457600 or 1996800
  std::uint32_t rate = 48000;
  std::string trace_path;            // empty: no trace
};

// The raw values of the four variables; null for one that is not set.
struct SettingsText {
  const char* audio = nullptr;
  const char* clock = nullptr;
  const char* rate = nullptr;
  const char* trace = nullptr;
};

// The values of SNRL_AUDIO, SNRL_CLOCK, SNRL_RATE and SNRL_TRACE now in the
// environment.
SettingsText settings_from_environment();

// Parses the values. On a bad value returns false and sets error to one line
// "error: ...\n" that names the variable and the value; settings is then
// unspecified. Touches no file: whether the trace can be created is found out
// when it is.
bool parse_settings(const SettingsText& text, MachineSettings& settings, std::string& error);
