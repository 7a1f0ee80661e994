// The command line: options, validation, the completed wave name and the
// wave form.
#pragma once

#include <span>
#include <string>

#include "cli/messages.h"
#include "cli/play_options.h"
#include "dos/char_set.h"

struct CommandLine {
  Outcome outcome = Outcome::run;
  std::string option_character;  // for invalid_option: the offending character's bytes
  std::string option_group;      // for invalid_option and a missing value: the whole argument
  const char* next_argument = nullptr;  // for a missing value: the argument after the group, if any
  PlayOptions options;           // complete only when outcome is run; the frequency read when it is out of range
};

// Reads argv[1 ..] (argv[0] is the program) and decides. Options and their
// errors are taken in argument order, and an invalid letter, a missing -f or
// -o value or -? ends the reading where it is met; then the frequency, the
// output and the name are validated in that order; then the name is checked
// for length (at most 127 bytes, or 123 without an extension), given ".DAT"
// if it has no extension, upper-cased, and the form decided by its extension
// unless -d or -w chose it. Never prints and never exits: main reports the
// outcome. With outcome run, options.format is 0 or 1 and options.output 0
// or 1.
CommandLine parse_command_line(std::span<const char* const> argv, CharSet charset);
