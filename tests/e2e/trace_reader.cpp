/*
 * Splits each trace line into blank-separated fields, then checks them in order through take(),
 * which consumes a line whether or not it matches.
 */
#include "trace_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

std::vector<TraceLine> read_trace(const std::string& path) {
  std::vector<TraceLine> lines;
  std::ifstream f(path);
  std::string text;
  while (std::getline(f, text)) {
    std::istringstream s(text);
    TraceLine line;
    // A line such as "5 cli" leaves both arguments empty, matching the defaults of expect().
    s >> line.clock >> line.op >> line.arg1 >> line.arg2;
    lines.push_back(line);
  }
  return lines;
}

const TraceLine& TraceWalker::take() {
  // Static because a reference to it is returned.
  static const TraceLine none{0, "<end of trace>", "", ""};
  if (at_end()) {
    ADD_FAILURE() << "trace ends early";
    return none;
  }
  return lines_[next_++];
}

void TraceWalker::expect(const std::string& op, const std::string& arg1, const std::string& arg2) {
  std::size_t at = next_;
  const TraceLine& line = take();
  EXPECT_EQ(line.op + " " + line.arg1 + " " + line.arg2, op + " " + arg1 + " " + arg2)
      << "trace line " << at + 1;
}

int TraceWalker::expect_in(const std::string& port) {
  std::size_t at = next_;
  const TraceLine& line = take();
  EXPECT_EQ(line.op + " " + line.arg1, "in " + port) << "trace line " << at + 1;
  // An empty value gives -1, as std::stoi would throw on it.
  return line.arg2.empty() ? -1 : line.value();
}

void TraceWalker::expect_out(const std::string& port, int value) {
  char hex[8];
  // Only the low byte counts: 291 (0x123) is compared as "23".
  std::snprintf(hex, sizeof hex, "%02x", value & 0xFF);
  expect("out", port, hex);
}
