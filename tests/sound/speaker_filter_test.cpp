// The machine's speaker: the filter's own arithmetic (both vector units,
// silence, unity gain in the passband) and its place in the sound (the
// speaker line alone goes through it; the DAC's synthesis joins late and
// lines up sample for sample).
#include "sound/speaker_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/sound.h"
#include "sound/synth/synth.h"

namespace {

SpeakerBand band_of(const char* list, std::uint32_t rate = 48000) {
  SpeakerBand band;
  std::string why;
  EXPECT_TRUE(parse_speaker_band(list, rate, band, why)) << list << ": " << why;
  return band;
}

// Levels of a loud, busy line: a square wave with steps at odd places and
// a few jumps past full scale.
std::vector<double> busy_levels(std::size_t n) {
  std::vector<double> x(n);
  std::uint32_t h = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    h = h * 1103515245u + 12345u;
    x[i] = ((i / 185) % 2 ? 1.2e9 : -1.2e9) + static_cast<double>(h >> 8) - 8.0e6;
  }
  return x;
}

// The levels through the band, the blocker's pole at 1 (no blocker: whole
// levels go through it exactly), the first `discard` without output.
std::vector<std::int16_t> filtered(const SpeakerBand& band, std::vector<double> levels, bool wide,
                                   std::size_t chunk, std::size_t discard = 0) {
  SpeakerFilter filter(band, 48000, 1.0, 3.0e-5, wide);
  std::vector<std::int16_t> out(levels.size() - discard);
  for (std::size_t at = 0; at < levels.size(); at += chunk) {
    const std::size_t n = std::min(chunk, levels.size() - at);
    const std::size_t skip = at < discard ? std::min(n, discard - at) : 0;
    // A stretch wholly discarded writes nothing.
    std::int16_t* to = at + skip >= discard ? out.data() + (at + skip - discard) : out.data();
    filter.run(levels.data() + at, n, skip, to);
  }
  return out;
}

TEST(SpeakerFilter, SameSamplesOnEitherVectorUnitAndInAnyChunks) {
  const std::vector<double> levels = busy_levels(20000);
  for (const char* list : {"hp3@120+lp2@4800", "lp8@21600+hp8@10", "hp1@30+lp1@500+lp5@9000"}) {
    const SpeakerBand band = band_of(list);
    const std::vector<std::int16_t> want = filtered(band, levels, false, levels.size());
    EXPECT_TRUE(filtered(band, levels, true, levels.size()) == want) << list;
    EXPECT_TRUE(filtered(band, levels, true, 333) == want) << list;
    EXPECT_TRUE(filtered(band, levels, false, 1) == want) << list;
    // Levels run without output are still filtered.
    const std::vector<std::int16_t> late = filtered(band, levels, true, 700, 1000);
    EXPECT_TRUE(std::equal(late.begin(), late.end(), want.begin() + 1000)) << list;
    // It saturates rather than wraps.
    EXPECT_TRUE(std::count(want.begin(), want.end(), INT16_MAX) > 0 && std::count(want.begin(), want.end(), INT16_MIN) > 0)
        << list;
  }
}

TEST(SpeakerFilter, SilenceStaysSilentAndTheLowPassPassesALevelAtUnityGain) {
  std::vector<double> zeros(4096, 0.0);
  const std::vector<std::int16_t> quiet = filtered(band_of("hp3@120+lp2@4800"), zeros, true, zeros.size());
  EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](std::int16_t s) { return s == 0; }));
  // 2.0e8 level units times 3.0e-5 is 6000 output units.
  for (const char* list : {"lp2@4800", "lp1@10", "lp8@3000+lp3@21600"}) {
    const std::vector<std::int16_t> level = filtered(band_of(list), std::vector<double>(48000, 2.0e8), true, 4800);
    EXPECT_EQ(level.back(), 6000) << list;
  }
}

TEST(SpeakerFilter, AnEmptyBandIsNoFilter) {
  EXPECT_THROW(SpeakerFilter(SpeakerBand{}, 48000, 1.0, 1.0), std::invalid_argument);
}

class KeptSink : public Sink {
 public:
  explicit KeptSink(std::vector<std::int16_t>* kept) : kept_(kept) {}
  std::uint32_t rate() const override { return 48000; }
  bool write(std::span<const std::int16_t> s, std::string&) override {
    kept_->insert(kept_->end(), s.begin(), s.end());
    return true;
  }
  bool finish(std::string&) override { return true; }
  void abandon() override {}

 private:
  std::vector<std::int16_t>* kept_;
};

// changes through a Sound with band, handed over and advanced every
// `every` changes, as the machine does.
std::vector<std::int16_t> sound_of(const std::vector<LineChange>& changes, const SpeakerBand& band,
                                   std::size_t every, std::uint64_t end) {
  std::vector<std::int16_t> kept;
  Sound sound(std::make_unique<KeptSink>(&kept), 2457600, band);
  std::string error;
  for (std::size_t at = 0; at < changes.size(); at += every) {
    const std::size_t n = std::min(every, changes.size() - at);
    EXPECT_TRUE(sound.apply({changes.data() + at, n}, error)) << error;
    EXPECT_TRUE(sound.advance(changes[at + n - 1].clock(), error)) << error;
  }
  EXPECT_TRUE(sound.finish(end, error)) << error;
  return kept;
}

// A printer playback as the machine records it: the latch's new value at
// each interrupt, and counter 1's beep tone falling now and then with the
// speaker's gate closed (records at the level the speaker already has),
// from the middle of the run on.
std::vector<LineChange> printer_changes() {
  std::vector<LineChange> c;
  for (std::uint64_t k = 0; k < 20000; ++k) {
    const std::uint64_t t = 400000 + k * 56;
    if (k % 21 == 0) c.emplace_back(t - 3, LineChange::speaker, 0);
    c.emplace_back(t, LineChange::dac, static_cast<std::uint8_t>(128 + 100 * std::sin(k * 0.05)));
  }
  return c;
}

std::vector<LineChange> beeper_changes(std::uint64_t from) {
  std::vector<LineChange> c;
  for (std::uint64_t k = 0; k < 20000; ++k) {
    const std::uint64_t t = from + k * 111;
    c.emplace_back(t, LineChange::speaker, 0);
    c.emplace_back(t + 1 + static_cast<std::uint64_t>(55 + 50 * std::sin(k * 0.03)), LineChange::speaker, 1);
  }
  return c;
}

TEST(SpeakerInTheSound, TheDacIsNotFilteredAndJoinsLateInStep) {
  const std::vector<LineChange> printer = printer_changes();
  const std::uint64_t end = 400000 + 20001 * 56;
  const std::vector<std::int16_t> line = sound_of(printer, {}, 1024, end);
  for (std::size_t every : {1024u, 7u, 20000u})
    EXPECT_TRUE(sound_of(printer, machine_speaker_band(), every, end) == line) << every;
}

TEST(SpeakerInTheSound, TheSpeakerGoesThroughItsBandAndBothLinesAdd) {
  const std::vector<LineChange> beeper = beeper_changes(1000);
  const std::uint64_t end = 1000 + 20001 * 111;
  // The speaker alone is the synthesis through the band.
  Synth synth(2457600, 48000);
  synth.pass_through(machine_speaker_band());
  synth.apply(beeper);
  std::vector<std::int16_t> want;
  synth.finish(end, want);
  EXPECT_TRUE(sound_of(beeper, machine_speaker_band(), 1024, end) == want);
  // Both lines at once: each through its own synthesis, added and
  // saturated, in any batches.
  std::vector<LineChange> both = beeper;
  std::vector<LineChange> printer = printer_changes();
  std::erase_if(printer, [](LineChange c) { return c.line() == LineChange::speaker; });
  both.insert(both.end(), printer.begin(), printer.end());
  std::stable_sort(both.begin(), both.end(), [](LineChange a, LineChange b) { return a.clock() < b.clock(); });
  const std::uint64_t both_end = std::max(end, 400000 + 20001 * std::uint64_t{56});
  const std::vector<std::int16_t> speaker = sound_of(beeper, machine_speaker_band(), 1024, both_end);
  const std::vector<std::int16_t> dac = sound_of(printer, {}, 1024, both_end);
  ASSERT_EQ(speaker.size(), dac.size());
  std::vector<std::int16_t> sum(speaker.size());
  for (std::size_t i = 0; i < sum.size(); ++i)
    sum[i] = static_cast<std::int16_t>(std::clamp(speaker[i] + dac[i], INT16_MIN, INT16_MAX));
  for (std::size_t every : {1024u, 5u})
    EXPECT_TRUE(sound_of(both, machine_speaker_band(), every, both_end) == sum) << every;
}

}  // namespace
