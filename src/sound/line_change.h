// A change of one of the machine's two analogue lines: the speaker (counter
// 1's OUT through the system port's gate) or the DAC on the printer port
// (the printer latch). The machine reports them in clock order; the sound
// renders them.
//
// Packed in one 64-bit word, clock << 9 | level << 1 | line: a playback
// makes two changes a sample, and the machine's record of them is two
// stores and a test a change. Clocks stay below 2^55 (at 2.4576 MHz, 465
// years).
#pragma once

#include <cstdint>

class LineChange {
 public:
  enum Line : std::uint8_t { speaker, dac };
  static constexpr std::uint64_t CLOCK_LIMIT = std::uint64_t{1} << 55;

  // Uninitialised, like a plain integer: record buffers are written before
  // they are read.
  LineChange() = default;
  // level: speaker 1 high, 0 low; dac the latch.
  constexpr LineChange(std::uint64_t clock, Line line, std::uint8_t level)
      : bits_(clock << 9 | std::uint64_t{level} << 1 | line) {}

  constexpr std::uint64_t clock() const { return bits_ >> 9; }
  constexpr Line line() const { return static_cast<Line>(bits_ & 1); }
  constexpr std::uint8_t level() const { return static_cast<std::uint8_t>(bits_ >> 1); }
  // The line and the level in one number (level << 1 | line): two changes
  // are to the same level of the same line exactly when these are equal,
  // which a reader can test in one comparison.
  constexpr unsigned line_and_level() const { return static_cast<unsigned>(bits_ & 0x1FF); }

 private:
  std::uint64_t bits_;
};
