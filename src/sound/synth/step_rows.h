// Rows blended once. A rate without exact phases of its own (more than
// STEP_MAX_EXACT_PHASES) takes each step's row from the interpolated table,
// blending two of its steps (step_window.h). A step whose position has the
// remainder rest always gets the same row, so for a rate with few enough
// remainders (clock_hz / gcd(clock_hz, rate), at most STEP_MAX_BLENDED_ROWS:
// 22,050, 44,100 and 88,200 Hz on both clocks) each remainder's row is
// blended the first time a step needs it and kept, and later steps add it
// as they add a row of an exact table. The rows are the very integers the
// blend gives at each step, so the samples are the same bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "sound/synth/step_kernel.h"

// 16,384 remainders (22,050 Hz on 2.4576 MHz) take 2 MiB of rows for each
// line, of which a render touches only those of the remainders its steps
// fall on, on the lines that move. More do not pay: a step's row is then
// further out than the second-level cache, and each new page of rows a
// page fault, which cost more than the blend they save (11,025 Hz's 32,768
// remainders take 1.10 times the CPU with their rows kept as blending at
// each step; 22,050 Hz's 0.95).
inline constexpr std::uint64_t STEP_MAX_BLENDED_ROWS = 16384;

// Where a remainder rest (in 1 / phases of a sample) falls in the
// interpolated table: rest * interp_scale(phases) >> 32 is the position in
// 1/65536 of a grid step.
inline std::uint64_t interp_scale(std::uint64_t phases) {
  static_assert(STEP_INTERP_PHASES == 1 << 9);
  return (std::uint64_t{1} << (32 + 9 + 16)) / phases;  // 2^32 * 512 * 65536 / phases
}
struct InterpPoint {
  std::size_t row;        // padded_row() of the grid step below
  std::int32_t fraction;  // in 1/65536 of the way to the next
};
[[gnu::always_inline]] inline InterpPoint interp_point(std::uint64_t rest, std::uint64_t scale) {
  const std::uint64_t phase = (rest * scale) >> 32;
  return {padded_row(static_cast<std::size_t>(phase >> 16)), static_cast<std::int32_t>(phase & 0xFFFF)};
}

// Room for the padded rows (padded_row) of phases remainders, all zeros, for
// each line: the speaker's rows from speaker() on, times SPEAKER_SWING (a
// speaker step adds or subtracts its row), the DAC's from dac() on, times 1.
// The memory comes from calloc, whose large blocks the system maps only as
// they are touched.
class BlendedRows {
 public:
  explicit BlendedRows(std::uint64_t phases);
  std::int32_t* speaker() const { return rows_.get(); }
  std::int32_t* dac() const { return rows_.get() + dac_; }
  // A byte a remainder for each line, nonzero once its row is made: the
  // rows' own pages are first touched by the blend's write, one page fault
  // each, where a test of the row itself would fault the page in to read
  // it and again to write it.
  std::uint8_t* speaker_made() const { return made_.get(); }
  std::uint8_t* dac_made() const { return made_.get() + phases_; }

 private:
  struct Free {
    void operator()(std::int32_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::int32_t[], Free> rows_;
  std::size_t dac_ = 0;
  std::size_t phases_ = 0;
  std::unique_ptr<std::uint8_t[]> made_;
};

// Writes the taps of remainder rest's row, times scale, at row (padded_row
// of rest): the row the window blends for a step at shift 0. Its lanes past
// STEP_TAPS are 0 (both steps have reached STEP_UNIT there), so the taps
// and the zeros around them give the lanes of every shift.
void blend_row(const StepTable& interpolated, std::uint64_t scale, std::uint64_t rest, std::int32_t times,
               std::int32_t* row);
