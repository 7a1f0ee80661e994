// The step grids stored at build time against the grids computed at run time,
// and the worst-peak bound against a plain cell-by-cell sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sound/synth/step_grid.h"
#include "sound/synth/step_kernel.h"
#include "sound/synth/synth.h"

namespace {

// A stored grid that differs from the computed one by a single entry would
// change the sound of that one setting only, and the golden renders cover
// only some settings: every stored grid is checked whole.
TEST(StoredStepGrid, EqualsTheComputedGridEntryForEntry) {
  ASSERT_FALSE(stored_step_grid_phases().empty());
  for (int phases : stored_step_grid_phases()) {
    const auto stored = stored_step_grid(phases);
    const std::vector<std::int32_t> computed = compute_step_grid(phases);
    ASSERT_EQ(stored.size(), computed.size()) << phases << " phases";
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), computed.begin())) << phases << " phases";
  }
}

// The settings a playback usually runs at take their table from a stored
// grid, and a phase count without one is still built: neighbours of stored
// counts and the extremes of the exact range.
TEST(StoredStepGrid, UsualSettingsStoredOthersComputed) {
  struct Setting {
    std::uint32_t clock_hz, rate;
  };
  const Setting usual[] = {{2457600, 48000}, {1996800, 48000}, {2457600, 44100}, {1996800, 44100},
                           {2457600, 96000}, {1996800, 22050}, {2457600, 8000},  {1996800, 8000},
                           {2457600, 32000}, {1996800, 32000}};
  for (const Setting& s : usual) {
    const Synth synth(s.clock_hz, s.rate);
    EXPECT_FALSE(stored_step_grid(synth.phases()).empty()) << s.clock_hz << " / " << s.rate;
  }
  for (int phases : {1, 255, 257, 2048}) {
    EXPECT_TRUE(stored_step_grid(phases).empty()) << phases;
    const auto table = step_table(phases);
    ASSERT_EQ(table->phases, phases);
    // Every delta row sums to a whole step, as a built table's must.
    for (int p = 0; p < phases; ++p) {
      std::int64_t sum = 0;
      for (int j = 0; j < STEP_TAPS; ++j) sum += table->deltas[padded_row(p) + j];
      ASSERT_EQ(sum, STEP_UNIT) << phases << " phases, row " << p;
    }
  }
}

// The bound as a plain sum over the cells, one cell at a time, from the
// table's steps. The player's output scale is made from the bound, so the
// bound must equal this to the last bit, not merely come close.
double worst_peak_cell_by_cell(const StepTable& table, double pole) {
  const int q = table.phases;
  const int half = STEP_HALF * q;
  auto step = [&](long i) -> double {  // the step at u = i / q
    if (i <= -half) return 0.0;
    if (i >= half) return STEP_UNIT;
    const long p = ((-i) % q + q) % q;
    const long j = (i + p) / q + STEP_LEAD;
    return table.steps[padded_step(static_cast<std::size_t>(p)) + static_cast<std::size_t>(j)];
  };
  auto d = [&](long i) { return (i <= -half || i > half) ? 0.0 : step(i) - step(i - 1); };
  const int direct = STEP_HALF + 1;
  double peak = 0.0;
  for (long i = -half + 1; i < static_cast<long>(direct) * q; ++i) {
    double c = d(i);
    double tap = pole - 1.0;
    for (long k = 1; i - k * q > -half; ++k, tap *= pole) c += tap * d(i - k * q);
    peak += std::fabs(c);
  }
  double rest = 0.0;
  for (int r = 0; r < q; ++r) {
    double g = 0.0;
    for (int t = -STEP_HALF; t <= STEP_HALF; ++t) g += pole_power(pole, -t) * d(static_cast<long>(t) * q + r);
    rest += std::fabs(g);
  }
  return peak + rest * pole_power(pole, direct - 1);
}

// Phase counts stored and built, down to a single phase; the DC blocker's
// poles at 8 kHz, 44.1 kHz and 48 kHz (20 Hz corner) and far from them.
TEST(StepWorstPeak, EqualsTheCellByCellSumExactly) {
  const double poles[] = {0.5, 0.98441, 0.997153, 0.99738, 0.9999};
  for (int phases : {1, 2, 3, 7, 52, 104, 208, 256, 512}) {
    const auto table = step_table(phases);
    for (double pole : poles) {
      EXPECT_EQ(step_worst_peak(*table, pole), worst_peak_cell_by_cell(*table, pole))
          << phases << " phases, pole " << pole;
    }
  }
}

}  // namespace
