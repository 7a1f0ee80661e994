// A change of one of the machine's two analogue lines: the speaker (counter
// 1's OUT through the system port's gate) or the DAC on the printer port
// (the printer latch). The machine reports them in clock order; the sound
// renders them.
//
// Packed in one 64-bit word, clock << 9 | level << 1 | line: a playback
// makes two changes a sample and the record crosses to the render thread,
// so its size is what that costs. Clocks stay below 2^55 (at 2.4576 MHz,
// 465 years).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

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

// Copies count changes into a record buffer past the cache. The machine
// gathers its changes in a stage of its own and never reads them back once
// copied; the file output's render thread reads them on another core. An
// ordinary store must first own the line, and when the pool comes round
// again the line is often still held by the reader's core, which then has
// to give it up: a streaming store skips that. Such stores are weakly
// ordered, so the side that hands the buffer to another thread calls
// stream_fence() first; the writing thread itself reads its own stores
// back as usual.
inline void stream_changes(LineChange* at, const LineChange* changes, std::size_t count) {
  static_assert(sizeof(LineChange) == sizeof(std::uint64_t));
#if defined(__x86_64__)
  const auto stream_one = [](LineChange* to, LineChange change) {
    _mm_stream_si64(reinterpret_cast<long long*>(to), std::bit_cast<long long>(change));
  };
  // Sixteen bytes a store where the target allows: an odd first change alone.
  std::size_t i = 0;
  if (count > 0 && reinterpret_cast<std::uintptr_t>(at) % 16 != 0) {
    stream_one(at, changes[0]);
    i = 1;
  }
  // A cache line at a time, then pairs.
  for (; i + 8 <= count; i += 8) {
    const auto* from = reinterpret_cast<const __m128i*>(changes + i);
    auto* to = reinterpret_cast<__m128i*>(at + i);
    const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1);
    const __m128i c = _mm_loadu_si128(from + 2), d = _mm_loadu_si128(from + 3);
    _mm_stream_si128(to, a);
    _mm_stream_si128(to + 1, b);
    _mm_stream_si128(to + 2, c);
    _mm_stream_si128(to + 3, d);
  }
  for (; i + 2 <= count; i += 2) {
    const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(changes + i));
    _mm_stream_si128(reinterpret_cast<__m128i*>(at + i), pair);
  }
  if (i < count) stream_one(at + i, changes[i]);
#else
  for (std::size_t i = 0; i < count; ++i) at[i] = changes[i];
#endif
}

// Makes the streaming stores before it visible to other threads before any
// store after it (the hand-over of the buffer).
inline void stream_fence() {
#if defined(__x86_64__)
  __builtin_ia32_sfence();
#endif
}
