// Timing of the synthesis: chunking, sample counts, phases, a golden render.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>

#include "synth_events.h"

namespace {

// A busy mix of both lines: PWM-like speaker pulses of every width, DAC
// writes between them, repeats at one clock, changes at the same clock.
std::vector<LineChange> busy_changes(std::uint64_t span) {
  std::vector<LineChange> out;
  std::uint32_t x = 12345;
  auto next = [&] { return x = x * 1103515245u + 12345u, x >> 16; };
  for (std::uint64_t t = 3; t < span;) {
    std::uint32_t r = next();
    out.push_back({t, LineChange::speaker, 0});
    out.push_back({t + r % 60, LineChange::speaker, 1});
    out.push_back({t + r % 60, LineChange::dac, static_cast<std::uint8_t>(next())});
    if (r % 7 == 0) out.push_back({t + r % 60, LineChange::dac, static_cast<std::uint8_t>(next())});
    t += 1 + next() % 90;
  }
  std::sort(out.begin(), out.end(), [](const LineChange& a, const LineChange& b) { return a.clock() < b.clock(); });
  return out;
}

struct Setting {
  std::uint32_t clock_hz, rate;
};
void PrintTo(const Setting& s, std::ostream* os) { *os << "clock " << s.clock_hz << " Hz, rate " << s.rate << " Hz"; }
const Setting SETTINGS[] = {{2457600, 48000}, {1996800, 48000}, {2457600, 44100},
                            {1996800, 8000},  {2457600, 192000}, {1996800, 11025}};

class Chunking : public ::testing::TestWithParam<Setting> {};

// Rendering at other clocks in between must not change one sample.
TEST_P(Chunking, SameSamplesAtEveryChunking) {
  const auto [clock_hz, rate] = GetParam();
  const std::uint64_t end = 300000;
  const auto changes = busy_changes(end - 100);
  const auto reference = render_all(clock_hz, rate, changes, end);
  ASSERT_EQ(reference.size(), Synth(clock_hz, rate).samples_for(end));

  struct Plan {
    const char* name;
    std::uint64_t every;  // render every this many clocks; 0 = at each change
  };
  const Plan plans[] = {{"each change", 0}, {"1 clock", 1}, {"37 clocks", 37}, {"one sample-ish", 51},
                        {"4099 clocks", 4099}, {"65536 clocks", 65536}};
  for (const Plan& plan : plans) {
    Synth synth(clock_hz, rate);
    std::vector<std::int16_t> out;
    std::uint64_t next_render = plan.every;
    for (const auto& c : changes) {
      while (plan.every && next_render <= c.clock()) synth.render(next_render, out), next_render += plan.every;
      if (!plan.every) synth.render(c.clock(), out);
      apply(synth, c);
    }
    synth.finish(end, out);
    EXPECT_EQ(out, reference) << "rendered every " << plan.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, Chunking, ::testing::ValuesIn(SETTINGS), [](const auto& param_info) {
  return std::to_string(param_info.param.clock_hz) + "_" + std::to_string(param_info.param.rate);
});

// apply() takes the same changes a batch at a time and must give the same
// samples as one call per change, for batches of any length (one change,
// a block's worth, many blocks, the whole run), rendered between batches or
// not, on both vector units. The batches also see what the machine never
// sends: a change earlier than the last one (the window moves back), a jump
// far ahead, a buffer that must grow mid-batch, and speaker records whose
// level for high is not 1. Both the busy mix and the beeper's pulses in the
// machine's order (the first fall a repeat, as the speaker starts low),
// whose batches of odd lengths split pulses, with a repeat, a level for
// high that is not 1 and a DAC write among them.
TEST_P(Chunking, BatchesGiveTheSameSamples) {
  const auto [clock_hz, rate] = GetParam();
  const std::uint64_t end = 300000;
  auto busy = busy_changes(end - 40000);
  // Out of order inside what will be one batch, then a long silence and a
  // burst past the buffer's first size.
  std::swap(busy[100], busy[103]);
  for (std::size_t i = 200; i < 400; ++i)
    if (busy[i].line() == LineChange::speaker && busy[i].level() != 0)
      busy[i] = {busy[i].clock(), LineChange::speaker, static_cast<std::uint8_t>(2 + i % 254)};
  for (std::uint64_t t = end - 30000; t < end - 100; t += 3)
    busy.push_back({t, LineChange::dac, static_cast<std::uint8_t>(t * 7)});
  std::vector<std::uint8_t> wave(4000);
  for (std::size_t k = 0; k < wave.size(); ++k) wave[k] = static_cast<std::uint8_t>(k * k * 37 + k * 11);
  auto pulses = beeper_wave(wave, 56, 3);
  // Falls at even indices, rises at odd ones. A rise repeated, a DAC write
  // between a rise and its fall, a rise to level 3 and a fall repeated,
  // inserted from the back so that the indices are the wave's.
  pulses.insert(pulses.begin() + 4002, pulses[4001]);
  pulses.insert(pulses.begin() + 3002, LineChange(pulses[3001].clock(), LineChange::dac, 0x30));
  pulses[2001] = {pulses[2001].clock(), LineChange::speaker, 3};
  pulses.insert(pulses.begin() + 1001, pulses[1000]);
  for (const std::vector<LineChange>* list : {&busy, &pulses}) {
    const std::vector<LineChange>& changes = *list;
    for (Synth::VectorUnit unit : {Synth::VectorUnit::best, Synth::VectorUnit::baseline}) {
      const auto reference = render_all(clock_hz, rate, changes, end, 1.0, unit);
      for (std::size_t batch : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1000}, changes.size()}) {
        for (bool render_between : {false, true}) {
          Synth synth(clock_hz, rate, 1.0, unit);
          std::vector<std::int16_t> out;
          for (std::size_t i = 0; i < changes.size(); i += batch) {
            const std::size_t n = std::min(batch, changes.size() - i);
            synth.apply({changes.data() + i, n});
            // Render up to the earliest clock a later change may have.
            if (render_between && i + n < changes.size()) {
              std::uint64_t next = changes[i + n].clock();
              for (std::size_t j = i + n; j < changes.size() && j < i + n + 8; ++j) next = std::min(next, changes[j].clock());
              synth.render(next, out);
            }
          }
          synth.finish(end, out);
          EXPECT_EQ(out, reference) << (list == &pulses ? "pulses" : "busy mix") << ", batches of " << batch
                                    << (render_between ? ", rendered between" : "")
                                    << (unit == Synth::VectorUnit::best ? ", best" : ", baseline") << " vector unit";
        }
      }
    }
  }
}

// render() emits only final samples, and all of them: a change at the
// render clock reaches the first sample not emitted (the far tail of the
// kernel, made visible with a huge gain) and none before it.
TEST(Synth, RenderLeavesRoomForLaterChanges) {
  for (std::uint64_t at : {0ull, 1ull, 5000ull, 5003ull, 5012ull}) {
    Synth synth(2457600, 48000, 1e5);
    std::vector<std::int16_t> out;
    synth.render(at, out);
    std::size_t emitted = out.size();
    synth.dac(at, 255);
    synth.finish(at + 5000, out);
    ASSERT_GT(out.size(), emitted);
    EXPECT_NE(out[emitted], 0) << "a change at " << at << " must reach the first sample not yet emitted";
    for (std::size_t i = 0; i < emitted; ++i) ASSERT_EQ(out[i], 0);
  }
}

TEST(Synth, RefusesSettingsOutsideItsLimits) {
  EXPECT_THROW(Synth(2457600, 0), std::invalid_argument);
  EXPECT_THROW(Synth(2457600, 999), std::invalid_argument);
  EXPECT_THROW(Synth(1996800, 1996801), std::invalid_argument);
  for (double gain : {0.0, -1.0, std::nan(""), 1e7})
    EXPECT_THROW(Synth(2457600, 48000, gain), std::invalid_argument) << gain;
  EXPECT_NO_THROW(Synth(2457600, 2457600));
  EXPECT_NO_THROW(Synth(1996800, 1000));
}

TEST(Synth, ChangeBeforeRenderedTimeIsRefused) {
  Synth synth(2457600, 48000);
  std::vector<std::int16_t> out;
  synth.render(100000, out);
  EXPECT_THROW(synth.dac(1000, 255), std::logic_error);
}

// finish() leaves exactly ceil(clock * rate / clock_hz) samples in all.
TEST(Synth, FinishCountsSamplesForTheWholeTime) {
  struct Case {
    std::uint32_t clock_hz, rate;
    std::uint64_t end, render_at, expected;
  };
  const Case cases[] = {
      {2457600, 48000, 0, 0, 0},          {2457600, 48000, 1, 0, 1},
      {2457600, 48000, 256, 100, 5},      {2457600, 48000, 257, 256, 6},
      {2457600, 48000, 2457600, 2457600, 48000},
      {1996800, 48000, 1996800 * 3 + 1, 1000000, 144001},
      {1996800, 44100, 1996800, 0, 44100}, {2457600, 44100, 100, 99, 2},
      {2457600, 48000, 7397841ull * 56, 0, (7397841ull * 56 * 48000 + 2457599) / 2457600},
  };
  for (const Case& c : cases) {
    Synth synth(c.clock_hz, c.rate);
    EXPECT_EQ(synth.samples_for(c.end), c.expected);
    std::vector<std::int16_t> out;
    synth.dac(c.render_at / 2, 200);
    synth.render(c.render_at, out);
    synth.finish(c.end, out);
    EXPECT_EQ(out.size(), c.expected) << c.clock_hz << " Hz clock, " << c.rate << " Hz, end " << c.end;
  }
}

// A step at t and at t + clock_hz / gcd falls on the same phase: the output
// is the same, shifted by rate / gcd whole samples. A step one clock later
// falls on another phase and must differ.
TEST(Synth, PhasesRepeatExactly) {
  for (const Setting& s : SETTINGS) {
    const std::uint64_t g = std::gcd(s.clock_hz, s.rate);
    const std::uint64_t clocks = s.clock_hz / g, samples = s.rate / g;
    const std::uint64_t t = 3 * s.clock_hz / 100 + 7;  // 30 ms in, off any round phase
    const std::uint64_t end = t + clocks + s.clock_hz / 10;
    auto a = render_all(s.clock_hz, s.rate, {{t, LineChange::dac, 255}, {t + 300, LineChange::speaker, 1}}, end);
    auto b = render_all(s.clock_hz, s.rate, {{t + clocks, LineChange::dac, 255}, {t + clocks + 300, LineChange::speaker, 1}}, end);
    auto c = render_all(s.clock_hz, s.rate, {{t + 1, LineChange::dac, 255}, {t + 301, LineChange::speaker, 1}}, end);
    ASSERT_EQ(a.size(), b.size());
    bool shifted_same = true;
    for (std::size_t i = 0; i + samples < a.size(); ++i) shifted_same &= a[i] == b[i + samples];
    EXPECT_TRUE(shifted_same) << s.clock_hz << " / " << s.rate;
    EXPECT_NE(a, c) << "one clock later must move the step: " << s.clock_hz << " / " << s.rate;
    Synth probe(s.clock_hz, s.rate);
    EXPECT_EQ(probe.exact_phases(), clocks <= 2048u);
    if (probe.exact_phases()) {
      EXPECT_EQ(static_cast<std::uint64_t>(probe.phases()), clocks);
    }
  }
}

// A short render fixed bit for bit: any change of the kernel, the phase
// mapping, the blocker or the rounding shows here. Update the figures only
// for an intended change of the sound. The step path is built for two vector
// units; both must give these figures, whichever this processor runs.
TEST(Synth, GoldenChecksum) {
  struct Case {
    std::uint32_t clock_hz, rate;
    std::uint64_t hash;
  };
  // Exact phases at 48 kHz; the interpolated table for the rest: the 44.1 kHz
  // family (4,096 to 32,768 phases) and rates with far more phases (44,101
  // and 8,001 Hz: 2,457,600 and 665,600).
  const Case cases[] = {{2457600, 48000, 2385847825401515370ull},  {1996800, 48000, 1806945803574208895ull},
                        {2457600, 44100, 16463851570869065677ull}, {1996800, 44100, 8134988951948470686ull},
                        {2457600, 22050, 15739855405988272331ull}, {2457600, 11025, 14993476125086934909ull},
                        {1996800, 11025, 8313903231063261204ull},  {2457600, 88200, 4340896929174875900ull},
                        {2457600, 44101, 10178237740569949600ull}, {1996800, 8001, 11523343666641074412ull}};
  const auto changes = busy_changes(40000);
  for (Synth::VectorUnit unit : {Synth::VectorUnit::best, Synth::VectorUnit::baseline}) {
    for (const Case& c : cases) {
      auto out = render_all(c.clock_hz, c.rate, changes, 41000, 1.0, unit);
      std::uint64_t h = 1469598103934665603ull;
      for (std::int16_t s : out) h = (h ^ static_cast<std::uint16_t>(s)) * 1099511628211ull;
      EXPECT_EQ(h, c.hash) << c.clock_hz << " / " << c.rate << " (" << out.size() << " samples), "
                           << (unit == Synth::VectorUnit::best ? "best" : "baseline") << " vector unit";
    }
  }
}

}  // namespace
