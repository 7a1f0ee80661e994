/*
 * Ends the process on a fatal error: both entry points reach end_program, which runs the
 * registered hook, prints one line and exits with status 1. The hook and the open progress line
 * are file-level state that each report clears before going on.
 */
#include "platform/fault.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
FaultHook fault_hook = nullptr;
void* fault_context = nullptr;
}  // namespace

void set_fault_hook(FaultHook hook, void* context) {
  fault_hook = hook;
  fault_context = hook ? context : nullptr;
}

void* fault_hook_context() { return fault_context; }

namespace {
bool progress_line_open = false;
}  // namespace

void set_progress_line_open(bool open) { progress_line_open = open; }

void put_error_line(const char* line) {
  if (progress_line_open) {
    std::fputc('\n', stdout);
    std::fflush(stdout);
    progress_line_open = false;
  }
  std::size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '\n') --n;
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, are not taken for negative values
    // below 0x20 and escaped.
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7F) {
      std::fprintf(stderr, "\\x%02x", c);
    } else {
      std::fputc(c, stderr);
    }
  }
  std::fputc('\n', stderr);
}

namespace {
[[noreturn]] void end_program(const char* line) {
  // Clear the hook first: should it fault again, the second report still ends
  // the program instead of recursing.
  FaultHook hook = fault_hook;
  void* context = fault_context;
  set_fault_hook(nullptr, nullptr);
  if (hook) hook(context);
  std::fflush(stdout);
  put_error_line(line);
  // _exit writes out no stdio buffers, so they are flushed here.
  std::fflush(nullptr);
  _exit(1);
}
}  // namespace

void machine_fault(const char* format, ...) {
  char line[512] = "error: ";
  va_list args;
  va_start(args, format);
  // Text longer than 503 characters is cut: its terminator then lands at index 510, leaving 510
  // and 511 for the newline and the NUL.
  std::vsnprintf(line + 7, sizeof line - 8, format, args);
  va_end(args);
  const std::size_t n = std::strlen(line);
  line[n] = '\n';
  line[n + 1] = '\0';
  end_program(line);
}

void machine_fail(const char* line) { end_program(line); }
