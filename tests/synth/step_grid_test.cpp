// The step grids stored at build time against the grids computed at run time.
#include <gtest/gtest.h>

#include <algorithm>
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
  const Setting usual[] = {{2457600, 48000}, {1996800, 48000}, {2457600, 44100},
                           {1996800, 44100}, {2457600, 96000}, {1996800, 22050}};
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

}  // namespace
