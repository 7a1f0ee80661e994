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

#include "platform/fault.h"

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

}  // namespace

void dos_start() {
  signal(SIGXFSZ, SIG_IGN);
  std::atexit(check_standard_output);
  std::set_terminate(on_terminate);
}
