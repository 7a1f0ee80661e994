// The band-limited step: an integrated Kaiser-windowed sinc, tabulated at
// sub-sample phases in exact integers.
//
// Units: output samples for time, 1 << STEP_UNIT_BITS for a whole step.
// A step at output position n + phase / phases (0 <= phase < phases) adds
// its row to the samples n - STEP_LEAD + j, j = 0 .. STEP_TAPS - 1. The
// kernel is symmetric about the step (no delay) and spans STEP_HALF samples
// each side, so a step changes samples n - STEP_LEAD to n + STEP_HALF + 1
// and the last tap of every row is zero (room for the phase to run up to a
// whole sample in the interpolated table).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

inline constexpr int STEP_TAPS = 24;
inline constexpr int STEP_HALF = 11;
inline constexpr int STEP_LEAD = STEP_HALF - 1;
inline constexpr int STEP_UNIT_BITS = 21;
inline constexpr std::int32_t STEP_UNIT = std::int32_t{1} << STEP_UNIT_BITS;

// Phases of the table used when a rate's exact phase count is too large for
// a table of its own: rows at 1/STEP_INTERP_PHASES of a sample, linearly
// interpolated between.
inline constexpr int STEP_INTERP_PHASES = 512;
// Largest exact phase count that gets a table of its own.
inline constexpr std::uint32_t STEP_MAX_EXACT_PHASES = 2048;

// Speaker steps are always a whole swing of 256 level units (+0.5 to -0.5),
// a power of two: a row times the swing is the row shifted.
inline constexpr int SPEAKER_SWING_SHIFT = 8;
inline constexpr std::int32_t SPEAKER_SWING = 1 << SPEAKER_SWING_SHIFT;

// A step is added to the output buffer as STEP_SPAN slots starting at a
// multiple of STEP_ALIGN, its row shifted into place by up to STEP_ALIGN - 1
// slots with zeros around it. Steps a sample apart then read and write the
// very same 32-byte blocks, which the processor forwards from one step's
// store to the next one's load; a row at any other offset would overlap
// the last one's stores only in part and wait for them to reach the cache.
inline constexpr int STEP_ALIGN = 8;
inline constexpr int STEP_SPAN = STEP_TAPS + STEP_ALIGN;
// Padded rows: row p's STEP_TAPS taps start at STEP_ALIGN + p * STEP_ROW,
// with STEP_ALIGN zeros before and after, shared with the neighbours. Reading
// STEP_SPAN entries from shift slots before its first tap (0 <= shift <
// STEP_ALIGN) gives the row moved shift slots to the right.
inline constexpr int STEP_ROW = STEP_TAPS + STEP_ALIGN;
inline constexpr std::size_t padded_row(std::size_t phase) { return STEP_ALIGN + phase * STEP_ROW; }
// Padded steps: step p's STEP_TAPS values start at STEP_ALIGN +
// p * STEP_STEP_ROW, with STEP_ALIGN zeros before (the step not yet begun)
// and STEP_ALIGN copies of STEP_UNIT after (the step done), so that the
// same shifted reads work on them.
inline constexpr int STEP_STEP_ROW = STEP_TAPS + 2 * STEP_ALIGN;
inline constexpr std::size_t padded_step(std::size_t phase) { return STEP_ALIGN + phase * STEP_STEP_ROW; }

struct StepTable {
  int phases = 0;
  // Padded rows (padded_row) of the per-sample increments of the step at
  // each phase. Every row sums to exactly STEP_UNIT, so a step leaves no
  // residue.
  std::vector<std::int32_t> deltas;
  // The same rows times SPEAKER_SWING, so that a speaker step is a plain
  // add: padded row 2 p + 1 is row p times -SPEAKER_SWING, 2 p times
  // SPEAKER_SWING (the speaker going high, and going low, at phase p).
  std::vector<std::int32_t> swings;
  // phases + 1 padded steps (padded_step): the step itself (running sums of
  // a delta row), row phases being the step one whole sample later.
  // Interpolating two adjacent rows and differencing keeps the exact sum of
  // STEP_UNIT.
  std::vector<std::int32_t> steps;
  // In the table of STEP_INTERP_PHASES only: padded rows (padded_row) of
  // the slopes from each step to the next, steps p + 1 less steps p, with
  // which the window blends them (step_window.h).
  std::vector<std::int32_t> slopes;
};

// The table for a phase count (1 to STEP_MAX_EXACT_PHASES, or
// STEP_INTERP_PHASES). Tables are built once per process and shared.
std::shared_ptr<const StepTable> step_table(int phases);

// pole^n by repeated multiplication in a fixed order, (1 * pole) * pole ...,
// and pole^-n as 1 / pole^n: the same roundings on every target, where two
// libraries' std::pow may differ in the last bit (the output scale is made
// from these powers).
inline double pole_power(double pole, int n) {
  double power = 1.0;
  for (int k = 0; k < (n < 0 ? -n : n); ++k) power *= pole;
  return n < 0 ? 1.0 / power : power;
}

// The largest magnitude, in STEP_UNIT units, that the step followed by the
// DC blocker y[n] = x[n] - x[n-1] + pole * y[n-1] can reach for an input
// level that stays within [-1, 1] and changes only on the table's phase
// grid (between grid points an interpolated step is a blend of its
// neighbours, so the same bound holds for it).
double step_worst_peak(const StepTable& table, double pole);
