// The design targets of the band-limited synthesis, as numbers, measured the
// way snrl_fidelity measures them (bench/fidelity/measure.h): Synth driven
// with the changes the player's handlers make, through either line, on
// both timer clocks, at 48 kHz (exact phases) and 44.1 kHz (interpolated).
//
// - Every alias of the full-scale test wave below 18 kHz lies at least
//   90 dB below its tone. A kernel whose stop band starts too low lets the
//   PWM carrier's and the DAC images' aliases through; the golden renders
//   would change too, but only this says by how much.
// - The output follows the bare line (the DAC's zero-order hold, the
//   speaker's pulses) within 0.5 dB up to the band's edge: 18 kHz, or
//   0.375 of the rate where that is lower (16.5 kHz at 44.1 kHz, where the
//   kernel, which scales with the rate, is 0.82 dB down at 18 kHz).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "measure.h"

namespace {

using fidelity::Clock;
using fidelity::Line;

constexpr double ALIAS_LIMIT_HZ = 18000;
constexpr double WORST_ALIAS_DB = -90;
constexpr double PASSBAND_DB = 0.5;

struct Output {
  const char* name;
  Line line;
  Clock clock;
  std::uint32_t rate;
};

void PrintTo(const Output& o, std::ostream* os) { *os << o.name; }

const Output OUTPUTS[] = {
    {"Beeper2457R48000", Line::beeper, fidelity::CLOCK_24576, 48000},
    {"Dac2457R48000", Line::dac, fidelity::CLOCK_24576, 48000},
    {"Beeper1996R48000", Line::beeper, fidelity::CLOCK_19968, 48000},
    {"Dac1996R48000", Line::dac, fidelity::CLOCK_19968, 48000},
    {"Beeper2457R44100", Line::beeper, fidelity::CLOCK_24576, 44100},
    {"Dac2457R44100", Line::dac, fidelity::CLOCK_24576, 44100},
    {"Beeper1996R44100", Line::beeper, fidelity::CLOCK_19968, 44100},
    {"Dac1996R44100", Line::dac, fidelity::CLOCK_19968, 44100},
};

std::string format(const char* f, double a, double b = 0) {
  char s[64];
  std::snprintf(s, sizeof s, f, a, b);
  return s;
}

class Fidelity : public testing::TestWithParam<Output> {};

TEST_P(Fidelity, AliasesAtLeast90dBDown) {
  const Output& o = GetParam();
  const AliasReport r = fidelity::test_wave_aliases(o.clock, o.rate, o.line, 1.0, ALIAS_LIMIT_HZ);
  EXPECT_LE(r.worst_db, WORST_ALIAS_DB) << format("worst alias %.1f dB at %.1f kHz", r.worst_db, r.worst_hz / 1000)
                                        << format(", want <= %.0f", WORST_ALIAS_DB);
  RecordProperty("worst_alias", format("%.1f dB at %.1f Hz", r.worst_db, r.worst_hz));
}

TEST_P(Fidelity, PassbandFollowsTheBareLine) {
  const Output& o = GetParam();
  double worst = 0, worst_hz = 0;
  std::string all;
  for (double hz : fidelity::passband_tones(o.rate)) {
    const double error = fidelity::passband_error_db(o.clock, o.rate, o.line, hz);
    all += format(" %g:%+.3f", hz, error);
    if (!(std::fabs(error) <= std::fabs(worst))) worst = error, worst_hz = hz;
  }
  EXPECT_LE(std::fabs(worst), PASSBAND_DB)
      << format("passband %+.3f dB off the bare line at %.1f kHz", worst, worst_hz / 1000)
      << format(", want within %.1f dB; tone (Hz):error (dB)", PASSBAND_DB) << all;
  RecordProperty("passband", all);
}

INSTANTIATE_TEST_SUITE_P(Outputs, Fidelity, testing::ValuesIn(OUTPUTS),
                         [](const testing::TestParamInfo<Output>& row) { return std::string(row.param.name); });

}  // namespace
