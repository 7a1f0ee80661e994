// A change of one of the machine's two analogue lines: the speaker (counter
// 1's OUT through the system port's gate) or the DAC on the printer port
// (the printer latch). The machine reports them in clock order; the sound
// renders them.
//
// Packed in one 64-bit word, (level << 1 | line) << 55 | clock: a playback
// makes two changes a sample, and the machine records each with a store
// and a count. The clock takes the low bits so that the beeper's changes
// cost next to nothing to pack: a fall is its clock as it stands, a rise
// the clock with one bit set. Clocks stay below 2^55 (at 2.4576 MHz, 465
// years).
#pragma once

#include <cstdint>

class LineChange {
 public:
  enum Line : std::uint8_t { speaker, dac };
  static constexpr int CLOCK_BITS = 55;
  static constexpr std::uint64_t CLOCK_LIMIT = std::uint64_t{1} << CLOCK_BITS;

  // Uninitialised, like a plain integer: record buffers are written before
  // they are read.
  LineChange() = default;
  // level: speaker 1 high, 0 low; dac the latch.
  constexpr LineChange(std::uint64_t clock, Line line, std::uint8_t level)
      : bits_(tag(line, level) | clock) {}

  // The packed word, for a reader that tests the line and the level with
  // the clock in one go: a speaker fall's is its clock, a rise's its clock
  // plus SPEAKER_RISE.
  static constexpr std::uint64_t SPEAKER_RISE = std::uint64_t{1} << (CLOCK_BITS + 1);
  constexpr std::uint64_t bits() const { return bits_; }
  constexpr std::uint64_t clock() const { return bits_ & (CLOCK_LIMIT - 1); }
  constexpr Line line() const { return static_cast<Line>(bits_ >> CLOCK_BITS & 1); }
  constexpr std::uint8_t level() const { return static_cast<std::uint8_t>(bits_ >> (CLOCK_BITS + 1)); }

 private:
  static constexpr std::uint64_t tag(Line line, std::uint8_t level) {
    return (std::uint64_t{level} << 1 | line) << CLOCK_BITS;
  }

  std::uint64_t bits_;
};

static_assert(LineChange(0, LineChange::speaker, 1).bits() == LineChange::SPEAKER_RISE);
