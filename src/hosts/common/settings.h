// The emulated machine's settings, as a host reads them from its
// environment (the command line belongs to the player): checked when the
// program starts, before the command line is looked at, and taken by the
// machine when it is switched on.
//
//   SNRL_AUDIO     device | device:NAME | device:? (list the devices) | none |
//                  PATH ending in .wav, .flac, .ogg, .opus or .mp3 in any
//                  case (default device)
//   SNRL_CLOCK     2.4576 | 1.9968: the 8253's input clock in MHz (default 2.4576)
//   SNRL_RATE      output samples per second, a whole number 8000 to 192000
//                  (default 48000)
//   SNRL_TRACE     PATH of the trace file: a Value Change Dump when it ends
//                  in .vcd (any case), else the text trace (default: none)
//   SNRL_PROGRESS  on | off: the time played, on a terminal, while the device
//                  plays (default on)
//   SNRL_SPEAKER   on | off | a filter list such as hp3@120+lp2@4800: the beep
//                  speaker's sound through the machine's small speaker (on,
//                  the default: hp3@120+lp2@4800), the line itself (off), or
//                  one's own filters (sound/speaker_filter.h); an explicit
//                  corner must lie within 10 Hz .. 0.45 of SNRL_RATE
//
// Keywords (device, none, on, off) are taken in any case. A variable that
// is set but empty is a bad value, not the default.
#pragma once

#include <cstdint>
#include <string>

#include "sound/speaker_filter.h"

struct MachineSettings {
  enum class Audio { device, file, none, list_devices };
  Audio audio = Audio::device;
  std::string device_name;           // Audio::device: empty for the default device
  std::string audio_path;            // Audio::file
  std::uint32_t clock_hz = 2457600;  // 2457600 or 1996800
  std::uint32_t rate = 48000;
  std::string trace_path;            // empty: no trace
  bool trace_vcd = false;            // trace_path ends in .vcd (any case): a Value Change Dump
  bool progress = true;
  SpeakerBand speaker = machine_speaker_band();  // empty: the speaker line itself
};

// The raw values of the variables; null for one that is not set.
struct SettingsText {
  const char* audio = nullptr;
  const char* clock = nullptr;
  const char* rate = nullptr;
  const char* trace = nullptr;
  const char* progress = nullptr;
  const char* speaker = nullptr;
};

// Parses the values. On a bad value returns false and sets error to one line
// "error: ...\n" that names the variable and the value; settings is then
// unspecified. Touches no file: whether the trace can be created is found out
// when it is.
bool parse_settings(const SettingsText& text, MachineSettings& settings, std::string& error);
