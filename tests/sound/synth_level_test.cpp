// Levels of the synthesis: silence, loudness of the two lines, the no-clip
// scale against its worst case, and saturation beyond it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "synth_events.h"

namespace {

std::vector<std::uint8_t> sine40(std::size_t n) {
  std::vector<std::uint8_t> w(n);
  for (std::size_t k = 0; k < n; ++k)
    w[k] = static_cast<std::uint8_t>(std::lround(127.5 + 127.5 * std::sin(2 * std::numbers::pi * (k % 40) / 40.0)));
  return w;
}

std::vector<std::uint8_t> square40(std::size_t n) {
  std::vector<std::uint8_t> w(n);
  for (std::size_t k = 0; k < n; ++k) w[k] = k % 40 < 20 ? 0xFF : 0x00;
  return w;
}

TEST(SynthLevels, SilenceStaysSilent) {
  for (std::uint32_t rate : {8000u, 44100u, 48000u, 192000u}) {
    auto out = render_all(2457600, rate, {}, 2457600);
    ASSERT_EQ(out.size(), rate);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 0; })) << rate;
  }
}

// A new resting level (the DAC parked at 0x80, the speaker switched high)
// settles back to exactly zero: no DC, no residue of the steps.
TEST(SynthLevels, RestingLevelsSettleToZero) {
  auto out = render_all(1996800, 48000, {{1000, LineChange::dac, 0x80}, {5000, LineChange::speaker, 1}, {9000, LineChange::dac, 0xFF}}, 1996800);
  ASSERT_EQ(out.size(), 48000u);
  for (std::size_t i = 24000; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "sample " << i;
}

// Ten seconds of a silent wave (0x80) through the beeper: about 880,000
// steps. The carrier is filtered away and nothing accumulates: the end is
// as quiet as the start.
TEST(SynthLevels, LongPwmSilenceDoesNotDrift) {
  const std::uint32_t period = 56;
  const std::size_t n = 10 * 2457600 / period;
  auto out = render_all(2457600, 48000, beeper_wave(std::vector<std::uint8_t>(n, 0x80), period, 200),
                        200 + (n + 1) * period);
  double sum = 0;
  int worst = 0;
  for (std::size_t i = out.size() - 48000; i < out.size() - 100; ++i)
    sum += out[i], worst = std::max(worst, std::abs(out[i]));
  EXPECT_LE(worst, 1);
  EXPECT_LT(std::fabs(sum / 48000), 0.05);
  for (std::size_t i = 24000; i < 72000; ++i) ASSERT_LE(std::abs(out[i]), 1) << "sample " << i;
}

// Amplitude of the fundamental of one 40-sample period of per-sample mean
// levels, held for a sample each: the zero-order hold's sinc at 1/40.
double held_fundamental(const std::vector<double>& levels) {
  double re = 0, im = 0;
  for (int k = 0; k < 40; ++k) {
    re += levels[k] * std::cos(2 * std::numbers::pi * k / 40);
    im += levels[k] * std::sin(2 * std::numbers::pi * k / 40);
  }
  double x = std::numbers::pi / 40.0;
  return 2.0 / 40.0 * std::hypot(re, im) * std::sin(x) / x;
}

// A full-scale wave has the same loudness through either line: each line's
// fundamental matches what its mean level over each sample period, held,
// gives (the DAC: (latch - 128) / 256; the beeper: the fraction of the
// period spent low, less a half), on one scale for both. The two differ
// only by the pulse width's extra clock: 1 / period of a level.
TEST(SynthLevels, BothLinesEquallyLoud) {
  struct Case {
    const char* wave;
    std::uint32_t clock_hz, period, samples;  // samples: whole tone periods at 48 kHz
    std::uint32_t cycles;
  };
  const Case cases[] = {{"sine", 2457600, 56, 175 * 40, 4 * 40}, {"sine", 1996800, 45, 1125 * 6, 26 * 6},
                        {"square", 2457600, 56, 175 * 40, 4 * 40}, {"square", 1996800, 45, 1125 * 6, 26 * 6}};
  for (const Case& c : cases) {
    const std::size_t n = 40 * 1000;
    auto wave = std::string(c.wave) == "sine" ? sine40(n) : square40(n);
    const std::uint64_t end = 100 + (n + 1) * std::uint64_t{c.period};
    auto pwm = render_all(c.clock_hz, 48000, beeper_wave(wave, c.period, 100), end);
    auto dac = render_all(c.clock_hz, 48000, dac_wave(wave, c.period, 100), end);
    const double cps = static_cast<double>(c.cycles) / c.samples;
    const std::size_t from = 12000;
    double a_pwm = tone_amplitude(pwm, from, from + c.samples, cps);
    double a_dac = tone_amplitude(dac, from, from + c.samples, cps);

    std::vector<double> dac_levels(40), pwm_levels(40);
    for (int k = 0; k < 40; ++k) {
      dac_levels[k] = (wave[k] - 128) / 256.0;
      pwm_levels[k] = std::min<double>((wave[k] * c.period) / 256 + 1, c.period) / c.period - 0.5;
    }
    const double scale = Synth(c.clock_hz, 48000).output_per_level();
    EXPECT_NEAR(20 * std::log10(a_dac / (scale * held_fundamental(dac_levels))), 0.0, 0.05)
        << c.wave << " through the DAC at " << c.clock_hz;
    EXPECT_NEAR(20 * std::log10(a_pwm / (scale * held_fundamental(pwm_levels))), 0.0, 0.05)
        << c.wave << " through the beeper at " << c.clock_hz;
    EXPECT_NEAR(20 * std::log10(a_pwm / a_dac), 0.0, 0.2) << c.wave << " at " << c.clock_hz;
  }
}

// The scale leaves room for the worst sequence of valid levels on one line,
// and no more than needed: a sequence built to push one sample as far as it
// can go, from the measured response of that sample to a step at each clock,
// comes within 2% of full scale without clipping, either way round (the
// sequence only approximates the worst case, from rounded responses). The
// speaker is the line: it swings the whole 256 units, the DAC 255.
TEST(SynthLevels, WorstCaseSequenceDoesNotClip) {
  const std::uint32_t clock_hz = 2457600, rate = 48000;
  const std::uint64_t target = 2400;                         // the sample to push
  const std::uint64_t t_target = target * clock_hz / rate;  // its clock
  const std::uint64_t t0 = t_target - 14 * 52, t1 = t_target + 14 * 52;
  const std::uint64_t end = t1 + 2000;

  // r[t - t0]: sample target after one DAC step 0x00 -> 0xFF at clock t.
  std::vector<double> r(t1 - t0 + 2);
  for (std::uint64_t t = t0; t <= t1 + 1; ++t) r[t - t0] = render_all(clock_hz, rate, {{t, LineChange::dac, 0xFF}}, end)[target];

  for (int sign : {+1, -1}) {
    // Level +1 is the speaker low, -1 high; it starts low. Before the
    // window the blocker's tail wants the opposite sign.
    std::vector<LineChange> changes;
    int level = +1;
    auto set = [&](std::uint64_t t, int to) {
      if (to == level) return;
      changes.push_back({t, LineChange::speaker, static_cast<std::uint8_t>(to > 0 ? 0 : 1)});
      level = to;
    };
    set(0, -sign);
    for (std::uint64_t t = t0; t <= t1; ++t) {
      double w = r[t - t0] - r[t - t0 + 1];
      if (w != 0) set(t, w > 0 ? sign : -sign);
    }
    auto out = render_all(clock_hz, rate, changes, end);
    RecordProperty(sign > 0 ? "worst_positive" : "worst_negative", out[target]);
    EXPECT_GE(sign * out[target], 0.98 * 32767) << "the scale wastes headroom";
    EXPECT_LT(std::abs(out[target]), 32767) << "the worst case reaches saturation";
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return std::abs(s) < 32767; }));
  }
}

// Above the no-clip scale loud passages saturate at the 16-bit limits and
// never wrap round.
TEST(SynthLevels, SaturatesInsteadOfWrapping) {
  const std::size_t n = 40 * 200;
  auto changes = dac_wave(square40(n), 56, 100);
  const std::uint64_t end = 100 + (n + 1) * 56;
  auto ref = render_all(2457600, 48000, changes, end);
  auto loud = render_all(2457600, 48000, changes, end, 8.0);
  ASSERT_EQ(ref.size(), loud.size());
  EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 32767);
  EXPECT_EQ(*std::min_element(loud.begin(), loud.end()), -32768);
  for (std::size_t i = 0; i < ref.size(); ++i) {
    double want = std::clamp(8.0 * ref[i], -32768.0, 32767.0);
    ASSERT_NEAR(loud[i], want, 8.0) << "sample " << i;
  }
}

}  // namespace
