// Reads the machine's trace: one operation a line, "<clock> <op> <args>".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TraceLine {
  std::uint64_t clock = 0;
  std::string op;    // cli, sti, in, out, bios, getvec, setvec, irq
  std::string arg1;  // port, offset, vector or irq number as written
  std::string arg2;  // value or handler kind, empty when the op has none
  int value() const { return std::stoi(arg2, nullptr, 16); }
};

std::vector<TraceLine> read_trace(const std::string& path);

// Walks a trace in order; each expectation consumes one line and records a
// failure that names the line when it does not match.
class TraceWalker {
 public:
  explicit TraceWalker(const std::vector<TraceLine>& lines) : lines_(lines) {}
  bool at_end() const { return next_ >= lines_.size(); }
  const TraceLine& peek() const { return lines_.at(next_); }
  std::size_t index() const { return next_; }

  void expect(const std::string& op, const std::string& arg1 = "", const std::string& arg2 = "");
  // An `in` from port; returns the value read.
  int expect_in(const std::string& port);
  void expect_out(const std::string& port, int value);
  const TraceLine& take();

 private:
  const std::vector<TraceLine>& lines_;
  std::size_t next_ = 0;
};
