// The text trace: one line per operation of the program on its machine,
// "<clock> <op> <args>\n", the clock in decimal input clocks, ports
// and offsets as 4 and values and vectors as 2 lower-case hex digits:
//
//   0 cli                     0 sti
//   0 in 0002 bf              0 out 0002 bf
//   0 bios 0501 00            0 getvec 08
//   0 setvec 08 own           0 setvec 08 program
//   111 irq 0                 (the handler on vector 0x08 is entered)
//
// Lines are formatted by hand into a large buffer and written out when it
// fills, on flush() and on destruction, to a FILE* or appended to a string.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/trace.h"

class TextTrace final : public Trace {
 public:
  // Writes to file, which the trace does not close.
  explicit TextTrace(std::FILE* file);
  // Appends to text, which must outlive the trace.
  explicit TextTrace(std::string* text);
  ~TextTrace() override;

  void cli(std::uint64_t clock) override {
    word(clock, "cli", 3);
    end();
  }
  void sti(std::uint64_t clock) override {
    word(clock, "sti", 3);
    end();
  }
  void in(std::uint64_t clock, std::uint16_t port, std::uint8_t value) override {
    word(clock, "in", 2);
    hex4(port);
    hex2(value);
    end();
  }
  void out(std::uint64_t clock, std::uint16_t port, std::uint8_t value) override {
    word(clock, "out", 3);
    hex4(port);
    hex2(value);
    end();
  }
  void bios(std::uint64_t clock, std::uint16_t offset, std::uint8_t value) override {
    word(clock, "bios", 4);
    hex4(offset);
    hex2(value);
    end();
  }
  void getvec(std::uint64_t clock, std::uint8_t vector) override {
    word(clock, "getvec", 6);
    hex2(vector);
    end();
  }
  void setvec(std::uint64_t clock, std::uint8_t vector, bool own) override;
  void irq(std::uint64_t clock, int line) override;
  // The text has no pins.
  void pins(std::uint64_t, const Pins&) override {}
  bool finish(std::uint64_t) override { return flush(); }

  // Writes out what is buffered. False when a write failed, now or before.
  bool flush();

 private:
  // Room for the longest line: 20 digits of clock and "setvec 08 program".
  static constexpr std::size_t LONGEST_LINE = 48;
  static constexpr std::size_t BUFFER_SIZE = 1 << 16;

  // Starts a line: the clock and the operation's name.
  void word(std::uint64_t clock, const char* name, std::size_t length);
  void hex4(std::uint16_t v);
  void hex2(std::uint8_t v);
  void end() { *at_++ = '\n'; }

  std::FILE* file_ = nullptr;
  std::string* text_ = nullptr;
  bool failed_ = false;
  char* at_;
  char buffer_[BUFFER_SIZE];
};
