#include "cli/program.h"

#include <cstdio>
#include <new>

#include "cli/command_line.h"
#include "cli/hints.h"
#include "cli/messages.h"
#include "cli/run_sequence.h"
#include "dos/error_line.h"
#include "pc98/machine_fault.h"

int run_program(const RunParameters& run) {
  const CommandLine command = parse_command_line(run.argv, run.charset);
  if (command.outcome != Outcome::run) {
    report_outcome(command.outcome, command.option_character, run.machine_notice, stdout, stderr);
    hint_after_outcome(command, run.charset);
    return exit_status(command.outcome);
  }
  return run_sequence(command.options, run.charset);
}

namespace {

// The one line of a failed run. While the machine runs, the program's
// "Playing wave ... " line is open on standard output: it is ended first,
// so that every message is a line of its own.
void report_failure(const char* line, bool line_open) {
  std::fflush(stdout);
  if (line_open) {
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  put_error_line(line);
}

}  // namespace

int run_on_host(Host& host, const RunParameters& run) {
  bool returned = false;
  try {
    const int status = run_program(run);
    returned = true;
    host.finish();
    return status;
  } catch (const MachineFault& fault) {
    report_failure(fault.what(), host.switched_on() && !returned);
  } catch (const std::bad_alloc&) {
    report_failure("error: out of memory", host.switched_on() && !returned);
  } catch (...) {
    report_failure("error: internal error: an exception was not handled", host.switched_on() && !returned);
  }
  host.abandon();
  return 1;
}
