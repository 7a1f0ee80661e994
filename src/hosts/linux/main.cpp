// snrl on Linux: the start and the end of a run around the program.
//
// - The machine is switched on before DOS runs the program: its settings
//   (hosts/common/settings.h) are read and checked first, and a bad value is
//   one "error: " line and status 1 with nothing else printed.
//   SNRL_AUDIO=device:? prints the audio devices' names, one a line, and
//   ends with status 0 (status 1 and one line when there are none).
// - Closed descriptors 0, 1 and 2 are opened on /dev/null first, so that no
//   output file can take one (standard_output.h).
// - SIGXFSZ is ignored, so that a write past a file-size limit (the trace,
//   the audio file) fails with EFBIG and is reported like any other failed
//   write instead of killing the process without a word; SIGPIPE too, so
//   that a reader that has gone (`| head -1`) is a failed write of standard
//   output with its line.
// - The program runs. A failure of its machine (a fault, an output that
//   cannot be opened, no memory) is one "error: " line on standard error,
//   after the open "Playing wave ... " line has been ended; the outputs are
//   abandoned and the status is 1.
// - When the program has returned, the machine's time ends: the trace and
//   the sound are completed (the device plays to its end), standard output
//   is flushed and checked, and only then do the files take their names
//   (linux_host.h). "END." is on standard output by then; a failure here is
//   one "error: " line after it, status 1, and every existing file kept.
// - Standard output is closed last, as coreutils does: a line that could
//   not be written is one "error: " line on standard error and status 1,
//   never status 0 with the output lost.
#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "dos/error_line.h"
#include "hosts/common/host_run.h"
#include "hosts/common/settings.h"
#include "hosts/linux/device_sink.h"
#include "hosts/linux/linux_host.h"
#include "hosts/linux/standard_output.h"

namespace {

LinuxHost* running_host = nullptr;

// Every setting of the table, from the environment.
const char* from_environment(const Setting& setting) { return std::getenv(setting.name); }

// The last resort for an exception nothing caught (one thrown where no
// handler can be, or that the C++ runtime could not allocate): one line and
// status 1, the outputs abandoned first, instead of abort()'s status 134.
[[noreturn]] void on_terminate() {
  const char* line = "error: out of memory";
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
    } catch (...) {
      line = "error: internal error: an exception was not handled";
    }
  }
  if (running_host) running_host->abandon();
  std::fflush(stdout);
  put_error_line(line);
  std::fflush(nullptr);
  _exit(1);
}

// SNRL_AUDIO=device:? asks for the names that device:NAME takes.
int list_devices() {
  std::vector<std::string> names;
  std::string error;
  if (!list_audio_devices(names, error)) {
    put_error_line(error);
    return 1;
  }
  for (const std::string& name : names) std::printf("%s\n", name.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything can open a file.
  if (!open_standard_descriptors()) {
    put_error_line("error: cannot open /dev/null for a closed standard descriptor");
    return 1;
  }
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  use_own_standard_output();
  std::set_terminate(on_terminate);

  // The machine's settings come before the program: a bad one is the only
  // thing printed.
  MachineSettings settings;
  if (!read_settings(from_environment, settings)) return close_standard_output(1);
  if (settings.audio == MachineSettings::Audio::list_devices) return close_standard_output(list_devices());

  // Names arrive in the locale's encoding; how their bytes form characters
  // is settled once, here.
  std::setlocale(LC_CTYPE, "");
  const CharSet charset = charset_for_codeset(nl_langinfo(CODESET));

  LinuxHost host(settings);
  running_host = &host;
  const int status = run_on_host(host, std::span<const char* const>(argv, static_cast<std::size_t>(argc)), charset);
  return close_standard_output(status);
}
