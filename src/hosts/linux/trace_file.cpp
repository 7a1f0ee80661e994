/*
 * Collects trace bytes in a temporary file; the first failed write is kept in error_, stops later
 * writes and surfaces at the sync step.
 */
#include "hosts/linux/trace_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosts/common/settings.h"

bool TraceFile::create(const std::string& path, std::string& error) {
  path_ = path;
  temp_.set_subject(std::string(TRACE_SETTING) + "=" + path + ": cannot create the trace file");
  return temp_.create(path, error);
}

bool TraceFile::write(const char* data, std::size_t size) {
  while (size > 0 && error_ == 0) {
    const ssize_t n = ::write(temp_.fd(), data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno; EIO stands in for it, so that error_ is never left 0
      // after a failure.
      error_ = n < 0 && errno != 0 ? errno : EIO;
      break;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return error_ == 0;
}

bool TraceFile::to_disk(std::string& error) {
  temp_.set_subject(std::string(TRACE_SETTING) + "=" + path_ + ": writing the trace failed");
  if (error_ != 0) {
    error = temp_.failure(error_);
    temp_.discard();
    return false;
  }
  return temp_.to_disk(error);
}

