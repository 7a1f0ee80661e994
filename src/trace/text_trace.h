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
// Written through a RecordWriter to the stream given.
#pragma once

#include <cstdint>

#include "trace/record_writer.h"
#include "trace/trace.h"

class TextTrace final : public Trace {
 public:
  // Writes to stream, which must outlive the trace.
  explicit TextTrace(ByteStream& stream) : writer_(stream) {}
  ~TextTrace() override { writer_.flush(); }

  void cli(std::uint64_t clock) override { end(word(clock, "cli", 3)); }
  void sti(std::uint64_t clock) override { end(word(clock, "sti", 3)); }
  void in(std::uint64_t clock, std::uint16_t port, std::uint8_t value) override {
    end(hex2(hex4(word(clock, "in", 2), port), value));
  }
  void out(std::uint64_t clock, std::uint16_t port, std::uint8_t value) override {
    end(hex2(hex4(word(clock, "out", 3), port), value));
  }
  void bios(std::uint64_t clock, std::uint16_t offset, std::uint8_t value) override {
    end(hex2(hex4(word(clock, "bios", 4), offset), value));
  }
  void getvec(std::uint64_t clock, std::uint8_t vector) override { end(hex2(word(clock, "getvec", 6), vector)); }
  void setvec(std::uint64_t clock, std::uint8_t vector, bool own) override;
  void irq(std::uint64_t clock, int line) override;
  // The text has no pins.
  void pins(std::uint64_t, const Pins&) override {}
  bool finish(std::uint64_t) override { return flush(); }

  // Writes out what is buffered. False when a write failed, now or before.
  bool flush() { return writer_.flush(); }

 private:
  // Room for the longest line: 20 digits of clock and "setvec 08 program".
  static constexpr std::size_t LONGEST_LINE = 48;

  // Starts a line: the clock and the operation's name; returns where the
  // line goes on.
  char* word(std::uint64_t clock, const char* name, std::size_t length);
  static char* hex4(char* at, std::uint16_t v);
  static char* hex2(char* at, std::uint8_t v);
  void end(char* at) {
    *at = '\n';
    writer_.end(at + 1);
  }

  RecordWriter writer_;
};
