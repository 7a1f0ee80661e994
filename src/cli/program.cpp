#include "cli/program.h"

#include <cstdio>

#include "cli/command_line.h"
#include "cli/hints.h"
#include "cli/messages.h"
#include "cli/run_sequence.h"

int run_program(std::span<const char* const> argv, CharSet charset) {
  const CommandLine command = parse_command_line(argv, charset);
  if (command.outcome != Outcome::run) {
    report_outcome(command.outcome, command.option_character, stdout, stderr);
    hint_after_outcome(command, charset);
    return exit_status(command.outcome);
  }
  return run_sequence(command.options, charset);
}
