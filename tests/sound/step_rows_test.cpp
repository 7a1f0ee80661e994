// The rows of interpolated phases, blended once and blended at each step,
// against the blend as the table defines it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>

#include "sound/synth/step_kernel.h"
#include "sound/synth/step_rows.h"
#include "sound/synth/step_window.h"
#include "sound/synth/synth.h"

namespace {

// A rate of interpolated phases gives the samples it gave when every step
// blended its two steps of the table and differenced the blend only if each
// remainder's row, read at every shift and times every scale, is that blend
// lane for lane: the stored row of a rate that keeps its rows, and the
// window's blend of a rate that blends at each step. All remainders of
// the settings that keep rows (22,050, 44,100 and 88,200 Hz on both
// clocks), and as many of the rates that blend at each step (the rest of the 44.1 kHz
// family, and two rates of millions of remainders).
TEST(SynthBlendedRows, EqualTheBlendOfTheTwoStepsAtEveryShift) {
  struct Setting {
    std::uint32_t clock_hz, rate;
  };
  const Setting settings[] = {{2457600, 44100}, {1996800, 44100}, {2457600, 22050}, {1996800, 11025},
                              {2457600, 11025}, {1996800, 88200}, {2457600, 44101}, {1996800, 8001}};
  const auto table = step_table(STEP_INTERP_PHASES);
  for (const Setting& s : settings) {
    const std::uint64_t phases = s.clock_hz / std::gcd(s.clock_hz, s.rate);
    ASSERT_GT(phases, STEP_MAX_EXACT_PHASES);
    const bool kept = phases <= STEP_MAX_BLENDED_ROWS;
    const std::uint64_t scale = interp_scale(phases);
    BlendedRows rows(kept ? phases : 1);
    int mismatches = 0;
    // Every remainder, or STEP_MAX_BLENDED_ROWS of them spread over all.
    const std::uint64_t stride = kept ? 1 : phases / STEP_MAX_BLENDED_ROWS;
    for (std::uint64_t rest = 0; rest < phases && mismatches < 5; rest += stride) {
      // The blend of padded steps g and g + 1 at lane k (tap k - STEP_ALIGN).
      const std::uint64_t phase = (rest * scale) >> 32;
      const std::int32_t* a = table->steps.data() + padded_step(phase >> 16) - STEP_ALIGN;
      const std::int32_t* b = a + STEP_STEP_ROW;
      const std::int64_t fraction = static_cast<std::int64_t>(phase & 0xFFFF);
      auto blend = [&](int k) { return a[k] + (((b[k] - a[k]) * fraction) >> 16); };
      std::int32_t defined[STEP_SPAN + STEP_ALIGN] = {};  // the row at shift STEP_ALIGN
      for (int k = 1; k < STEP_SPAN + STEP_ALIGN; ++k) defined[k] = static_cast<std::int32_t>(blend(k) - blend(k - 1));

      const std::size_t at = padded_row(kept ? rest : 0);
      std::int32_t* speaker = rows.speaker() + at;
      std::int32_t* dac = rows.dac() + at;
      blend_row(*table, scale, rest, SPEAKER_SWING, speaker);
      blend_row(*table, scale, rest, 1, dac);
      const InterpPoint point = interp_point(rest, scale);
      for (std::size_t shift = 0; shift < STEP_ALIGN; ++shift) {
        for (std::int32_t times : {SPEAKER_SWING, -SPEAKER_SWING, 1, -255, 77}) {
          step_window::Window w;
          w.add_blended(table->deltas.data() + point.row - shift, table->slopes.data() + point.row - shift,
                        point.fraction, times);
          // The speaker's swing as a shift: subtracted going high.
          step_window::Window shifted;
          if (times == SPEAKER_SWING)
            shifted.add_blended_shifted<false>(table->deltas.data() + point.row - shift,
                                               table->slopes.data() + point.row - shift, point.fraction, SPEAKER_SWING_SHIFT);
          else if (times == -SPEAKER_SWING)
            shifted.add_blended_shifted<true>(table->deltas.data() + point.row - shift,
                                              table->slopes.data() + point.row - shift, point.fraction, SPEAKER_SWING_SHIFT);
          else
            shifted = w;
          std::uint32_t blended[STEP_SPAN], blended_shifted[STEP_SPAN];
          std::memcpy(blended, &w.b0, sizeof w.b0);
          std::memcpy(blended + STEP_ALIGN, &w.b1, sizeof w.b1);
          std::memcpy(blended + 2 * STEP_ALIGN, &w.b2, sizeof w.b2);
          std::memcpy(blended + 3 * STEP_ALIGN, &w.b3, sizeof w.b3);
          std::memcpy(blended_shifted, &shifted.b0, sizeof shifted.b0);
          std::memcpy(blended_shifted + STEP_ALIGN, &shifted.b1, sizeof shifted.b1);
          std::memcpy(blended_shifted + 2 * STEP_ALIGN, &shifted.b2, sizeof shifted.b2);
          std::memcpy(blended_shifted + 3 * STEP_ALIGN, &shifted.b3, sizeof shifted.b3);
          // The speaker's stored rows are times SPEAKER_SWING, subtracted
          // going high.
          const bool on_speaker = times == SPEAKER_SWING || times == -SPEAKER_SWING;
          const std::int32_t* row = (on_speaker ? speaker : dac) - shift;
          const std::uint32_t factor = static_cast<std::uint32_t>(on_speaker ? times / SPEAKER_SWING : times);
          for (int k = 0; k < STEP_SPAN; ++k) {
            const std::uint32_t want =
                static_cast<std::uint32_t>(defined[k + STEP_ALIGN - shift]) * static_cast<std::uint32_t>(times);
            const bool row_ok = static_cast<std::uint32_t>(row[k]) * factor == want;
            if (blended[k] != want || blended_shifted[k] != want || !row_ok) {
              ADD_FAILURE() << s.clock_hz << " / " << s.rate << ": remainder " << rest << ", shift " << shift
                            << ", times " << times << ", lane " << k
                            << (blended[k] != want ? ", blend" : blended_shifted[k] != want ? ", shift" : ", row");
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
