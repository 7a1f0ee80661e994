#include "platform/dos_start.h"

#include <signal.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "platform/fault.h"
#include "platform/settings.h"
#include "sound/device_sink.h"

namespace {

// Runs after every other exit handler: the machine's (registered when it is
// created, later than this) may still complete the sound output first.
void check_standard_output() {
  errno = 0;
  bool failed = std::ferror(stdout) != 0;
  // Closing flushes what is buffered. A descriptor closed from the start
  // with nothing written to it lost nothing.
  const bool pending = __fpending(stdout) != 0;
  if (std::fclose(stdout) != 0 && (pending || errno != EBADF)) failed = true;
  if (!failed) return;
  const int err = errno;
  if (err != 0) {
    std::fprintf(stderr, "error: cannot write standard output: %s\n", std::strerror(err));
  } else {
    std::fputs("error: cannot write standard output\n", stderr);
  }
  _exit(1);
}

// The last resort for an exception nothing caught: one line and status 1,
// the sound abandoned first (machine_fail), instead of abort()'s status 134.
// The places that can run out of memory catch it themselves; this covers
// the rest, and the case where the C++ runtime could not even allocate the
// exception, which reaches here with none.
[[noreturn]] void on_terminate() {
  const char* line = "error: out of memory\n";
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
    } catch (...) {
      line = "error: internal error: an exception was not handled\n";
    }
  }
  machine_fail(line);
}

// SNRL_AUDIO=device:? asks for the names that device:NAME takes.
[[noreturn]] void list_devices() {
  std::vector<std::string> names;
  std::string error;
  if (!list_audio_devices(names, error)) {
    put_error_line(error.c_str());
    std::exit(1);
  }
  for (const std::string& name : names) std::printf("%s\n", name.c_str());
  std::exit(0);
}

}  // namespace

void dos_start() {
  signal(SIGXFSZ, SIG_IGN);
  std::atexit(check_standard_output);
  std::set_terminate(on_terminate);
  // The machine's settings come before the program: a bad one is the only
  // thing printed.
  MachineSettings settings;
  std::string error;
  if (!parse_settings(settings_from_environment(), settings, error)) {
    put_error_line(error.c_str());
    std::exit(1);
  }
  if (settings.audio == MachineSettings::Audio::list_devices) list_devices();
}
