/*
 * Formats a fault into one line and throws it as a MachineFault, whose constructor drops one
 * trailing newline.
 */
#include "pc98/machine_fault.h"

#include <cstdarg>
#include <cstdio>

namespace {
std::string without_newline(const std::string& line) {
  return !line.empty() && line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
}
}  // namespace

MachineFault::MachineFault(const std::string& line) : std::runtime_error(without_newline(line)) {}

void machine_fault(const char* format, ...) {
  // vsnprintf cuts a longer message to 511 characters plus the terminator.
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  throw MachineFault(std::string("error: ") + message);
}

void machine_fail(const std::string& line) { throw MachineFault(line); }
