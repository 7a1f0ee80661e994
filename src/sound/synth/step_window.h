// The synthesis's register window: where a batch of band-limited steps is
// summed before it reaches the step buffer. For synth.cpp, whose batch
// paths are built twice (for the x86-64 baseline and for AVX2) from the
// same inline code, and for the rows blended once (step_rows.cpp), which
// are the window's own blend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "sound/synth/step_kernel.h"

namespace step_window {

// A batch of changes adds its rows into a window of the buffer held in
// registers: the four aligned blocks of eight slots that a row starting in
// the first of them covers. Changes come in clock order, so a row that
// starts a block further on finishes the first block, which is added to
// the buffer once, and the window moves on. Rows come half an output
// sample apart on the beeper: about 15 share a window, and none waits for
// the last one's stores to come back from memory. Vectors of eight 32-bit
// lanes, which AVX2 holds in one register each and the baseline in two.
// Nothing here passes a vector by value, so no function's calling
// convention depends on the vector unit.
typedef std::uint32_t Block __attribute__((vector_size(32)));
typedef std::int32_t SignedBlock __attribute__((vector_size(32)));
static_assert(sizeof(Block) == STEP_ALIGN * sizeof(std::uint32_t) && STEP_SPAN == 4 * STEP_ALIGN);

template <class B>
[[gnu::always_inline]] inline void load_block(B& block, const void* from) {
  std::memcpy(&block, from, sizeof block);
}

struct Window {
  // An empty window's first slot lies past every slot of the buffer by more
  // than STEP_SPAN even in wrapping arithmetic: half the range of size_t,
  // whatever its width, where a buffer of 32-bit slots holds at most a
  // quarter of it.
  static constexpr std::size_t EMPTY = std::numeric_limits<std::size_t>::max() / 2 + 1;
  std::uint32_t* slots = nullptr;  // the buffer
  std::size_t first = EMPTY;       // the slot under b0, a multiple of STEP_ALIGN
  Block b0{}, b1{}, b2{}, b3{};

  [[gnu::always_inline]] static void add_to_buffer(std::uint32_t* to, const Block& b) {
    Block m;
#if defined(__cpp_lib_assume_aligned)
    std::uint32_t* aligned = std::assume_aligned<sizeof(Block)>(to);
#else
    auto* aligned = static_cast<std::uint32_t*>(__builtin_assume_aligned(to, sizeof(Block)));
#endif
    load_block(m, aligned);
    m += b;
    std::memcpy(aligned, &m, sizeof m);
  }
  // Adds the whole window to the buffer and empties it.
  [[gnu::always_inline]] void flush() {
    if (first == EMPTY) return;
    std::uint32_t* at = slots + first;
    add_to_buffer(at, b0);
    add_to_buffer(at + STEP_ALIGN, b1);
    add_to_buffer(at + 2 * STEP_ALIGN, b2);
    add_to_buffer(at + 3 * STEP_ALIGN, b3);
    b0 = b1 = b2 = b3 = Block{};
    first = EMPTY;
  }
  // Puts the window's first block at slot `to`. Blocks it leaves behind are
  // added to the buffer; a window moved back (a change earlier than the
  // last, which the machine never sends) or far ahead starts afresh. An
  // empty window's first slot is past every `to`.
  [[gnu::always_inline]] void move_to(std::size_t to) {
    // Inlined by force: clang leaves it a call, which keeps the whole
    // window in memory instead of in registers.
    auto advance = [this]() __attribute__((always_inline)) {
      add_to_buffer(slots + first, b0);
      b0 = b1;
      b1 = b2;
      b2 = b3;
      b3 = Block{};
      first += STEP_ALIGN;
    };
    // On the beeper the window nearly always moves on by one block.
    if (to - first == STEP_ALIGN) [[likely]] {
      advance();
      return;
    }
    while (to > first && to < first + STEP_SPAN) advance();
    if (to == first) return;
    flush();
    first = to;
  }
  // The padded row at `row` (STEP_SPAN entries), added, subtracted or added
  // times scale.
  [[gnu::always_inline]] void add(const std::int32_t* row) {
    Block r0, r1, r2, r3;
    load_block(r0, row), load_block(r1, row + STEP_ALIGN), load_block(r2, row + 2 * STEP_ALIGN),
        load_block(r3, row + 3 * STEP_ALIGN);
    b0 += r0, b1 += r1, b2 += r2, b3 += r3;
  }
  [[gnu::always_inline]] void subtract(const std::int32_t* row) {
    Block r0, r1, r2, r3;
    load_block(r0, row), load_block(r1, row + STEP_ALIGN), load_block(r2, row + 2 * STEP_ALIGN),
        load_block(r3, row + 3 * STEP_ALIGN);
    b0 -= r0, b1 -= r1, b2 -= r2, b3 -= r3;
  }
  [[gnu::always_inline]] void add_scaled(const std::int32_t* row, std::int32_t scale) {
    Block r0, r1, r2, r3;
    load_block(r0, row), load_block(r1, row + STEP_ALIGN), load_block(r2, row + 2 * STEP_ALIGN),
        load_block(r3, row + 3 * STEP_ALIGN);
    const std::uint32_t d = static_cast<std::uint32_t>(scale);
    b0 += r0 * d, b1 += r1 * d, b2 += r2 * d, b3 += r3 * d;
  }
  // The row of a step between two adjacent steps of the table, fraction /
  // 65536 of the way. Blending the steps (not their increments) and then
  // differencing keeps the row's sum at exactly STEP_UNIT, as both ends of
  // each step are fixed: lane k is the blend at k less the blend at k - 1,
  // a[k] + ((b[k] - a[k]) * fraction >> 16) less the same at k - 1 (a and b
  // the two steps). That is the lower step's increment a[k] - a[k - 1] (its
  // delta row) plus the two shares of the slopes b - a (its slope row, read
  // at k and k - 1), the same integers in fewer operations. deltas and
  // slopes are padded rows read from shift slots before their first value.
  // The steps are 1/STEP_INTERP_PHASES of a sample apart, so a slope stays
  // under 2^12 and slope * fraction fits 32 bits: plain int lanes.
  [[gnu::always_inline]] static void blend_block(Block& out, const std::int32_t* deltas, const std::int32_t* slopes,
                                                 std::int32_t fraction) {
    SignedBlock delta, here, before;
    load_block(delta, deltas), load_block(here, slopes), load_block(before, slopes - 1);
    out = reinterpret_cast<Block>(delta + ((here * fraction) >> 16) - ((before * fraction) >> 16));
  }
  // The four blocks of a blended row.
  [[gnu::always_inline]] static void blend_blocks(Block& r0, Block& r1, Block& r2, Block& r3,
                                                  const std::int32_t* deltas, const std::int32_t* slopes,
                                                  std::int32_t fraction) {
    blend_block(r0, deltas, slopes, fraction);
    blend_block(r1, deltas + STEP_ALIGN, slopes + STEP_ALIGN, fraction);
    blend_block(r2, deltas + 2 * STEP_ALIGN, slopes + 2 * STEP_ALIGN, fraction);
    blend_block(r3, deltas + 3 * STEP_ALIGN, slopes + 3 * STEP_ALIGN, fraction);
  }
  [[gnu::always_inline]] void add_blended(const std::int32_t* deltas, const std::int32_t* slopes,
                                          std::int32_t fraction, std::int32_t scale) {
    Block r0, r1, r2, r3;
    blend_blocks(r0, r1, r2, r3, deltas, slopes, fraction);
    const std::uint32_t d = static_cast<std::uint32_t>(scale);
    b0 += r0 * d, b1 += r1 * d, b2 += r2 * d, b3 += r3 * d;
  }
  // The same blend times 2^shift, added or subtracted: for the speaker,
  // whose swing is a power of two, a shift of each lane instead of a
  // multiply (the same bits in wrapping 32-bit lanes).
  template <bool SUBTRACT>
  [[gnu::always_inline]] void add_blended_shifted(const std::int32_t* deltas, const std::int32_t* slopes,
                                                  std::int32_t fraction, int shift) {
    Block r0, r1, r2, r3;
    blend_blocks(r0, r1, r2, r3, deltas, slopes, fraction);
    if constexpr (SUBTRACT)
      b0 -= r0 << shift, b1 -= r1 << shift, b2 -= r2 << shift, b3 -= r3 << shift;
    else
      b0 += r0 << shift, b1 += r1 << shift, b2 += r2 << shift, b3 += r3 << shift;
  }
};

}  // namespace step_window
