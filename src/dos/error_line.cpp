#include "dos/error_line.h"

#include <cstdio>

void put_error_line(std::string_view line) {
  // What went to standard output before comes before the line, in a pipe
  // or a log as on a terminal.
  std::fflush(stdout);
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  for (const char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      std::fprintf(stderr, "\\x%02x", c);
    } else {
      std::fputc(c, stderr);
    }
  }
  std::fputc('\n', stderr);
}
