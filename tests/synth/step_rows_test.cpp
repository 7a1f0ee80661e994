// Rows blended once against the rows the window blends at each step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>

#include "sound/synth/step_kernel.h"
#include "sound/synth/step_rows.h"
#include "sound/synth/step_window.h"
#include "sound/synth/synth.h"

namespace {

// The samples of a rate with rows blended once are those of the blend at
// each step only if every remainder's stored row, read at every shift and
// times every scale, is the window's blend lane for lane. All remainders of
// settings across the range that keeps rows: the 44.1 kHz family on both
// clocks, up to the largest (11,025 Hz on 2.4576 MHz, 32,768 remainders).
TEST(SynthBlendedRows, EqualTheBlendOfEveryStepAtEveryShift) {
  struct Setting {
    std::uint32_t clock_hz, rate;
  };
  const Setting settings[] = {{2457600, 44100}, {1996800, 44100}, {2457600, 22050},
                              {1996800, 11025}, {2457600, 11025}, {1996800, 88200}};
  const auto table = step_table(STEP_INTERP_PHASES);
  for (const Setting& s : settings) {
    const std::uint64_t phases = s.clock_hz / std::gcd(s.clock_hz, s.rate);
    ASSERT_GT(phases, STEP_MAX_EXACT_PHASES);
    ASSERT_LE(phases, STEP_MAX_BLENDED_ROWS);
    const Synth synth(s.clock_hz, s.rate);
    ASSERT_FALSE(synth.exact_phases());
    const std::uint64_t scale = interp_scale(phases);
    BlendedRows rows(phases);
    int mismatches = 0;
    for (std::uint64_t rest = 0; rest < phases && mismatches < 5; ++rest) {
      std::int32_t* speaker = rows.speaker() + padded_row(rest);
      std::int32_t* dac = rows.dac() + padded_row(rest);
      blend_row(*table, scale, rest, SPEAKER_SWING, speaker);
      blend_row(*table, scale, rest, 1, dac);
      ASSERT_NE(speaker[BLENDED_ROW_MARK], 0) << "remainder " << rest;
      ASSERT_NE(dac[BLENDED_ROW_MARK], 0) << "remainder " << rest;
      const InterpPoint at = interp_point(rest, scale);
      for (std::size_t shift = 0; shift < STEP_ALIGN; ++shift) {
        const std::int32_t* a = table->steps.data() + at.step - shift;
        for (std::int32_t times : {SPEAKER_SWING, -SPEAKER_SWING, 1, -255, 77}) {
          step_window::Window w;
          w.add_blended(a, a + STEP_STEP_ROW, at.fraction, times);
          std::uint32_t blended[STEP_SPAN];
          std::memcpy(blended, &w.b0, sizeof w.b0);
          std::memcpy(blended + STEP_ALIGN, &w.b1, sizeof w.b1);
          std::memcpy(blended + 2 * STEP_ALIGN, &w.b2, sizeof w.b2);
          std::memcpy(blended + 3 * STEP_ALIGN, &w.b3, sizeof w.b3);
          // The speaker's rows are times SPEAKER_SWING, subtracted going high.
          const bool on_speaker = times == SPEAKER_SWING || times == -SPEAKER_SWING;
          const std::int32_t* row = (on_speaker ? speaker : dac) - shift;
          const std::uint32_t factor = static_cast<std::uint32_t>(on_speaker ? times / SPEAKER_SWING : times);
          for (int k = 0; k < STEP_SPAN; ++k) {
            if (static_cast<std::uint32_t>(row[k]) * factor != blended[k]) {
              ADD_FAILURE() << s.clock_hz << " / " << s.rate << ": remainder " << rest << ", shift " << shift
                            << ", times " << times << ", lane " << k;
              ++mismatches;
              break;
            }
          }
        }
      }
    }
  }
}

}  // namespace
