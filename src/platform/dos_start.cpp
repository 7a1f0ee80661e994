#include "platform/dos_start.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Runs after every other exit handler: the machine's (registered when it is
// created, later than this) may still complete the sound output first.
void check_standard_output() {
  errno = 0;
  bool failed = std::ferror(stdout) != 0;
  // Closing flushes what is buffered. A descriptor closed from the start
  // with nothing written to it lost nothing.
  if (std::fclose(stdout) != 0 && errno != EBADF) failed = true;
  if (!failed) return;
  const int err = errno;
  if (err != 0) {
    std::fprintf(stderr, "error: cannot write standard output: %s\n", std::strerror(err));
  } else {
    std::fputs("error: cannot write standard output\n", stderr);
  }
  _exit(1);
}

}  // namespace

void dos_start() {
  signal(SIGXFSZ, SIG_IGN);
  std::atexit(check_standard_output);
}
