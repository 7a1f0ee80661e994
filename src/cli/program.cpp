/*
 * Parses the command line, then either reports the outcome with a hint and returns its status, or
 * hands the parsed options to the run sequence.
 */
#include "cli/program.h"

#include <cstdio>

#include "cli/command_line.h"
#include "cli/hints.h"
#include "cli/messages.h"
#include "cli/run_sequence.h"

int run_program(const RunParameters& run) {
  const CommandLine command = parse_command_line(run.argv, run.charset);
  if (command.outcome != Outcome::run) {
    report_outcome(command.outcome, command.option_character, run.machine_notice, stdout, stderr);
    hint_after_outcome(command, run.charset);
    return exit_status(command.outcome);
  }
  return run_sequence(command.options, run.charset, run.observer);
}
