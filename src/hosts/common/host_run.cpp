#include "hosts/common/host_run.h"

#include <cstdio>
#include <new>
#include <string>

#include "cli/program.h"
#include "dos/error_line.h"
#include "pc98/machine_fault.h"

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

bool read_settings(const SettingLookup& lookup, MachineSettings& settings) {
  std::string error;
  if (parse_settings(lookup, settings, error)) return true;
  put_error_line(error);
  return false;
}

int run_on_host(PosixHost& host, std::span<const char* const> argv, CharSet charset) {
  use_host(&host);
  bool returned = false;
  try {
    const std::string notice = settings_notice();
    const int status = run_program({argv, charset, notice, &host});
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
