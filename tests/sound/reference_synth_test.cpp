// The synthesis's fast path against the plain reference (reference_synth.h),
// sample for sample, on random change streams of each line and of both, at
// the rates of each step path: exact phases (8, 32, 48, 96, 192 kHz and the
// clock rate), rows blended once (the 44.1 kHz family), rows blended at each
// step (1,001 Hz), on both clocks and both vector units.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "sound/synth/synth.h"
#include "sound/reference_synth.h"

namespace {

enum class Lines { speaker, dac, both };

// A playback's stream: a period of sample clock, in each the speaker's
// fall and rise (a pulse of random width, sometimes none or the whole
// period) or the latch's new value, or both lines at random; now and then a
// burst of changes at one clock and repeats of the present level.
std::vector<LineChange> random_stream(std::mt19937& random, Lines lines, std::uint32_t period, int periods) {
  std::vector<LineChange> out;
  std::uniform_int_distribution<int> byte(0, 255);
  std::uint64_t t = 1 + random() % period;
  for (int k = 0; k < periods; ++k, t += period) {
    const bool speaker = lines == Lines::speaker || (lines == Lines::both && random() % 2);
    if (speaker) {
      const std::uint64_t width = random() % (period + 1);
      out.push_back({t, LineChange::speaker, 0});
      if (width < period) out.push_back({t + width, LineChange::speaker, 1});
    } else {
      out.push_back({t, LineChange::dac, static_cast<std::uint8_t>(byte(random))});
    }
    if (random() % 64 == 0) {
      for (int n = 0; n < 5; ++n) {
        if (lines != Lines::dac && (lines == Lines::speaker || random() % 2))
          out.push_back({t + period - 1, LineChange::speaker, static_cast<std::uint8_t>(random() % 2)});
        else
          out.push_back({t + period - 1, LineChange::dac, static_cast<std::uint8_t>(byte(random))});
      }
    }
  }
  return out;
}

// The machine's way: batches of a few hundred changes, renders between.
std::vector<std::int16_t> fast_path(std::uint32_t clock_hz, std::uint32_t rate, std::span<const LineChange> changes,
                                    std::uint64_t end, Synth::VectorUnit unit) {
  Synth synth(clock_hz, rate, 1.0, unit);
  std::vector<std::int16_t> out;
  for (std::size_t at = 0; at < changes.size(); at += 300) {
    const std::span<const LineChange> batch = changes.subspan(at, std::min<std::size_t>(300, changes.size() - at));
    synth.apply(batch);
    synth.render(batch.back().clock(), out);
  }
  synth.finish(end, out);
  return out;
}

TEST(ReferenceSynth, FastPathIsThePlainSumSampleForSample) {
  const std::uint32_t rates[] = {8000, 11025, 22050, 32000, 44100, 48000, 96000, 192000, 1001, 0};
  std::mt19937 random(2026);
  for (const std::uint32_t clock_hz : {2457600u, 1996800u}) {
    for (std::uint32_t rate : rates) {
      if (rate == 0) rate = clock_hz;
      for (const Lines lines : {Lines::speaker, Lines::dac, Lines::both}) {
        const std::uint32_t period = 20 + random() % 100;
        const std::vector<LineChange> changes = random_stream(random, lines, period, 3000);
        const std::uint64_t end = changes.back().clock() + 5000;
        const std::vector<std::int16_t> reference = reference_synthesis(clock_hz, rate, 1.0, changes, end);
        for (const Synth::VectorUnit unit : {Synth::VectorUnit::best, Synth::VectorUnit::baseline}) {
          const std::vector<std::int16_t> fast = fast_path(clock_hz, rate, changes, end, unit);
          ASSERT_EQ(fast.size(), reference.size()) << clock_hz << " Hz clock, " << rate << " Hz";
          std::size_t first = 0;
          while (first < fast.size() && fast[first] == reference[first]) ++first;
          EXPECT_EQ(first, fast.size()) << "first differing sample at " << clock_hz << " Hz clock, " << rate
                                        << " Hz, lines " << static_cast<int>(lines) << ", unit "
                                        << static_cast<int>(unit);
        }
      }
    }
  }
}

}  // namespace
