#include "hosts/linux/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool output_closed = false;  // descriptor 1 was closed when the process started
int output_error = 0;        // errno of the first failed write
bool reported = false;       // the failure has had its line

ssize_t write_standard_output(void*, const char* data, std::size_t size) {
  if (output_closed) {
    if (output_error == 0) output_error = EBADF;
    return -1;
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(STDOUT_FILENO, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (output_error == 0) output_error = n < 0 ? errno : EIO;
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

std::string failure_line(int err) {
  if (err == 0) return "error: cannot write standard output\n";
  return std::string("error: cannot write standard output: ") + std::strerror(err) + "\n";
}

}  // namespace

bool open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, the lower ones being open.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) return false;
    if (fd == STDOUT_FILENO) output_closed = true;
  }
  return true;
}

void use_own_standard_output() {
  const cookie_io_functions_t calls{nullptr, write_standard_output, nullptr, nullptr};
  if (std::FILE* stream = fopencookie(nullptr, "w", calls)) stdout = stream;
}

std::string standard_output_failure() {
  if (reported) return "";
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (!failed) return "";
  reported = true;
  return failure_line(output_error);
}

// A descriptor closed from the start with nothing written to it lost
// nothing.
int close_standard_output(int status) {
  errno = 0;
  bool failed = std::ferror(stdout) != 0;
  if (std::fclose(stdout) != 0) failed = true;
  if (!failed) return status;
  if (!reported) std::fputs(failure_line(output_error != 0 ? output_error : errno).c_str(), stderr);
  return 1;
}
