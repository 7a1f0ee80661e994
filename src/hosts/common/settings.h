// The emulated machine's settings, as a host reads them from its
// environment (the command line belongs to the player): checked when the
// program starts, before the command line is looked at, and taken by the
// machine when it is switched on.
//
// Each setting is one row of one table (settings.cpp): its name, the values
// it takes, its default, its parser and its usage. The hosts read their
// environment by walking the table, the banner names the settings from it,
// and the manual's and the README's tables are tested against it. A new
// setting is a row there and its field here.
//
// Keywords (device, none, on, off) are taken in any case. A variable that
// is set but empty is a bad value, not the default.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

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

struct Setting {
  const char* name;           // the environment variable
  // The forms it takes (the ends of a range), as the documents show them,
  // " | " between.
  const char* values;
  const char* default_value;  // as the documents show it
  // What it takes, in one line: a bad value's message says "expected" it,
  // unless the parser has a reason of its own.
  const char* usage;
  // Read in a web page too; the others (the trace, the time played) are
  // the page's own to ask for and to show.
  bool in_page;
  // A file the run writes: never a standard stream, which carries the
  // program's own lines.
  bool output;
  // Takes value into settings, the settings of the rows before it already
  // there; false on a bad value, with why set or left empty for usage.
  bool (*parse)(std::string_view value, MachineSettings& settings, std::string& why);
};

// The table, in the order the banner names the settings and the parsers
// run.
std::span<const Setting> machine_settings_table();

// The names of the settings that messages elsewhere give.
extern const char AUDIO_SETTING[];
extern const char TRACE_SETTING[];

// The banner's line about the machine under the program, without its
// newline: the settings by name, and where their values are described.
std::string settings_notice();

// The value a host has for a setting; null when it is not set.
using SettingLookup = std::function<const char*(const Setting& setting)>;

// Parses the values lookup gives for the table's settings. On a bad value
// returns false and sets error to one line "error: ...\n" that names the
// variable and the value; settings is then unspecified. Touches no file:
// whether the trace can be created is found out when it is.
bool parse_settings(const SettingLookup& lookup, MachineSettings& settings, std::string& error);
