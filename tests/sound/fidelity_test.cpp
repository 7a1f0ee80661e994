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
// - Through the machine's speaker (and a filter list of one's own) at a
//   48 kHz output, the beeper follows the analogue Butterworth filters
//   within 0.5 dB from 50 Hz to 5 kHz and 2 dB up to 9.5 kHz, which a
//   bilinear design meets only with its corners prewarped (above that the
//   transform's warping takes the default's low-pass past 2 dB: 2.1 dB
//   steeper at 10 kHz); and a voiced sound played at -f22.05 has its
//   carrier at least 30 dB below it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "measure.h"
#include "sound/speaker_filter.h"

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

struct SpeakerCase {
  const char* name;
  const char* list;       // null: machine_speaker_band(), the default
  const char* reference;  // the analogue filters it must follow
};

void PrintTo(const SpeakerCase& c, std::ostream* os) { *os << c.name; }

const SpeakerCase SPEAKERS[] = {
    {"MachineSpeaker", nullptr, "hp3@120+lp2@4800"},
    {"OwnList", "lp1@6000+hp2@80+hp1@30", "lp1@6000+hp2@80+hp1@30"},
};

class SpeakerFidelity : public testing::TestWithParam<SpeakerCase> {};

TEST_P(SpeakerFidelity, FollowsTheAnalogueButterworthFilters) {
  const SpeakerCase& c = GetParam();
  SpeakerBand band = machine_speaker_band(), reference;
  std::string why;
  if (c.list) {
    ASSERT_TRUE(parse_speaker_band(c.list, 48000, band, why)) << why;
  }
  ASSERT_TRUE(parse_speaker_band(c.reference, 48000, reference, why)) << why;
  std::string all;
  for (double hz : {50, 70, 100, 120, 150, 200, 300, 500, 1000, 2000, 3000, 4000, 4800, 5000, 6000, 7000, 8000, 9000, 9500}) {
    const double got = fidelity::speaker_response_db(fidelity::CLOCK_24576, 48000, band, hz);
    const double want = fidelity::analogue_response_db(reference, hz);
    const double limit = hz <= 5000 ? 0.5 : 2.0;
    EXPECT_LE(std::fabs(got - want), limit) << format("at %g Hz: %+.2f dB", hz, got) << format(", analogue %+.2f dB", want);
    all += format(" %g:%+.3f", hz, got - want);
  }
  RecordProperty("error", all);
}

INSTANTIATE_TEST_SUITE_P(Bands, SpeakerFidelity, testing::ValuesIn(SPEAKERS),
                         [](const testing::TestParamInfo<SpeakerCase>& row) { return std::string(row.param.name); });

// The beeper's carrier at the default -f22.05 (period 111, 22,140 Hz): a
// tone louder than the voice through the line itself, far below it
// through the machine's speaker.
TEST(SpeakerFidelity, CarrierOfTheDefaultRateFarBelowTheVoice) {
  const std::uint32_t period = 111;
  const std::vector<std::uint8_t> wave = fidelity::voiced_wave(2457600.0 / period, 2457600 / period * 3);
  const double line = fidelity::carrier_against_speech_db(2457600, period, 48000, wave, {});
  const double speaker = fidelity::carrier_against_speech_db(2457600, period, 48000, wave, machine_speaker_band());
  EXPECT_GT(line, 0) << format("the line itself: the carrier %+.1f dB against the voice", line);
  EXPECT_LE(speaker, -30) << format("through the speaker: the carrier %+.1f dB against the voice", speaker);
  RecordProperty("carrier", format("line %+.1f dB, speaker %+.1f dB", line, speaker));
}

}  // namespace
