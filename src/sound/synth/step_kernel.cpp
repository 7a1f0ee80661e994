#include "sound/synth/step_kernel.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "sound/synth/step_grid.h"

namespace {

std::shared_ptr<const StepTable> build(int phases) {
  // The grid stored at build time when there is one (the usual clocks at the
  // usual rates): computing it is the costliest part of a start.
  std::vector<std::int32_t> grid = stored_step_grid(phases);
  if (grid.empty()) grid = compute_step_grid(phases);
  const int origin = STEP_HALF * phases;  // grid index of u = 0
  const int last = 2 * STEP_HALF * phases;
  auto at = [&](int i) { return i < 0 ? 0 : i > last ? STEP_UNIT : grid[i]; };

  auto table = std::make_shared<StepTable>();
  table->phases = phases;
  table->steps.assign(padded_step(phases + 1) - STEP_ALIGN, 0);
  table->deltas.assign(padded_row(phases), 0);
  // Tap j of phase p is sample n - STEP_LEAD + j for a step at n + p / phases,
  // at u = j - STEP_LEAD - p / phases from the step.
  for (int p = 0; p <= phases; ++p) {
    for (int j = 0; j < STEP_TAPS; ++j) {
      int i = origin + (j - STEP_LEAD) * phases - p;
      table->steps[padded_step(p) + j] = at(i);
      if (p < phases) table->deltas[padded_row(p) + j] = at(i) - at(i - phases);
    }
    for (int j = STEP_TAPS; j < STEP_TAPS + STEP_ALIGN; ++j) table->steps[padded_step(p) + j] = STEP_UNIT;
  }
  if (phases == STEP_INTERP_PHASES) {
    table->slopes.assign(padded_row(phases), 0);
    for (int p = 0; p < phases; ++p) {
      const std::int32_t* step = table->steps.data() + padded_step(p);
      std::int32_t* slope = table->slopes.data() + padded_row(p);
      for (int j = 0; j < STEP_TAPS; ++j) slope[j] = step[j + STEP_STEP_ROW] - step[j];
    }
  }
  table->swings.assign(padded_row(2 * phases), 0);
  for (int p = 0; p < phases; ++p) {
    for (int j = 0; j < STEP_TAPS; ++j) {
      const std::int32_t delta = table->deltas[padded_row(p) + j];
      table->swings[padded_row(2 * p) + j] = delta * SPEAKER_SWING;
      table->swings[padded_row(2 * p + 1) + j] = -delta * SPEAKER_SWING;
    }
  }
  return table;
}

}  // namespace

std::shared_ptr<const StepTable> step_table(int phases) {
  // A synthesis holds its table; the map keeps each for the next one.
  static std::map<int, std::shared_ptr<const StepTable>> tables;
  auto& slot = tables[phases];
  if (!slot) slot = build(phases);
  return slot;
}

double step_worst_peak(const StepTable& table, double pole) {
  // Output sample 0 is the sum over grid cells of (level in the cell) times
  // the cell's weight c[i]: the step's increment across the cell, seen
  // through the DC blocker. The worst input puts +1 or -1 in every cell by
  // the sign of its weight, so the peak is the sum of |c[i]|. Cell i lies
  // i / phases samples before sample 0; d[i] is the step's increment there
  // and the blocker adds d[i - k * phases] * (pole - 1) * pole^(k - 1).
  const int q = table.phases;
  const int half = STEP_HALF * q;
  // d[i + half] for i in (-half, half]. First the step's value at u = i / q:
  // between the ends (0 and STEP_UNIT), tap j of phase p for
  // i = (j - STEP_LEAD) * q - p, each i met at exactly one p and j. Then
  // differenced in place, from the top down; the values are whole numbers,
  // so every difference is exact.
  std::vector<double> d(2 * half + 1, 0.0);
  d[2 * half] = STEP_UNIT;
  for (int j = 0; j < STEP_TAPS; ++j) {
    for (int p = q - 1; p >= 0; --p) {  // i ascending: the writes run in order
      const int i = (j - STEP_LEAD) * q - p;
      if (i > -half && i < half) d[i + half] = table.steps[padded_step(p) + j];
    }
  }
  for (int i = half; i > -half; --i) d[i + half] -= d[i + half - 1];
  auto dat = [&](long i) { return (i <= -half || i > half) ? 0.0 : d[i + half]; };

  // Directly while the step itself still reaches the cell, then in closed
  // form: once the whole step lies behind the cell, the cell's weight is
  // (pole - 1) pole^(a - 1) g(r) for a cell a samples and r grid points
  // back, so the rest of the tail sums geometrically.
  //
  // The blocker's taps and the powers of the pole are the same for every
  // cell: they are taken once per block of cells, by the operations a
  // cell-by-cell sum would use, so they are its very values. A block's sums
  // are built side by side, one tap across the block at a time, so that no
  // sum waits on the one before; each cell still adds its terms in the
  // order of k and the peak adds the cells in order, so the peak is the
  // cell-by-cell sum to the last bit (the output scale is made from it).
  const int direct = STEP_HALF + 1;
  const long first = -half + 1, end = static_cast<long>(direct) * q;  // cells i in [first, end)
  constexpr long BLOCK = 256;
  double c[BLOCK];
  double peak = 0.0;
  for (long low = first; low < end; low += BLOCK) {
    const long high = std::min(low + BLOCK, end);
    for (long i = low; i < high; ++i) c[i - low] = dat(i);
    // Cell i takes tap k while i - k q > -half.
    double tap = pole - 1.0;  // (pole - 1) pole^(k - 1)
    for (long k = 1; k * q - half + 1 < high; ++k, tap *= pole) {
      for (long i = std::max(low, k * q - half + 1); i < high; ++i) c[i - low] += tap * d[i - k * q + half];
    }
    for (long i = low; i < high; ++i) peak += std::fabs(c[i - low]);
  }
  // g(r) for every r at once, t in the outer loop: each g still adds its
  // terms in the order of t, and the reads of d run in order instead of q
  // entries apart (4 KB at 512 phases, the same cache set every time).
  std::vector<double> g(static_cast<std::size_t>(q), 0.0);
  for (int t = -STEP_HALF; t <= STEP_HALF; ++t) {
    const double power = pole_power(pole, -t);
    for (int r = 0; r < q; ++r) g[r] += power * dat(static_cast<long>(t) * q + r);
  }
  double rest = 0.0;
  for (double weight : g) rest += std::fabs(weight);
  return peak + rest * pole_power(pole, direct - 1);
}
