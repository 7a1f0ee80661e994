/*
 * Checks the arithmetic that sets the timer for playback, against tables of fixed numbers. A flag
 * byte selects one of two clocks, the clock divided by a sample rate in kHz gives the timer
 * period, and a sample byte scaled by that period gives the beeper's pulse width. The tests share
 * no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "play/handlers.h"
#include "play/sample_clock.h"

namespace {

// 0x7F sets every bit except bit 7 and 0x81 sets another beside it, so just bit 7 may matter.
TEST(SampleClock, FlagBit7SelectsTheClockAndTheBeepTone) {
  struct Case {
    std::uint8_t flags;
    double khz;
    std::uint16_t beep;
  };
  for (const Case c : {Case{0x00, 2457.6, 1229}, Case{0x7F, 2457.6, 1229}, Case{0x80, 1996.8, 998},
                       Case{0xFF, 1996.8, 998}, Case{0x81, 1996.8, 998}}) {
    EXPECT_EQ(timer_clock_khz(c.flags), c.khz) << int{c.flags};
    EXPECT_EQ(beep_restore_count(c.flags), c.beep) << int{c.flags};
  }
}

// Quotients round to the nearest count: 2457.6 / 22.05 = 111.46 gives 111, and 1996.8 / 22.05 =
// 90.56 gives 91.
TEST(SampleClock, PeriodsOnBothClocks) {
  struct Case {
    double khz;
    std::uint16_t at_1996;
    std::uint16_t at_2457;
  };
  const Case cases[] = {
      {1.0, 1997, 2458}, {8.0, 250, 307},   {11.025, 181, 223}, {22.05, 91, 111},
      {44.1, 45, 56},
      // The quotients of the doubles lie just below a half: extended precision
      // keeps them there, double precision would round them up to 488, 163, 98.
      {4.096, 487, 600}, {12.288, 162, 200}, {20.48, 97, 120},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(period_for(c.khz, 1996.8), c.at_1996) << c.khz;
    EXPECT_EQ(period_for(c.khz, 2457.6), c.at_2457) << c.khz;
  }
}

TEST(SampleClock, PeriodKeepsTheLow16BitsAndSurvivesNonFiniteQuotients) {
  EXPECT_EQ(period_for(0.03, 2457.6), 81920 % 65536);  // 81920 counts wrap
  EXPECT_EQ(period_for(0.0, 2457.6), 0);               // infinite quotient
  EXPECT_EQ(period_for(-1.0, 2457.6), 65536 - 2457);   // trunc(-2457.1) = -2457
}

TEST(BeepPulseWidth, FollowsTheSampleOverTheWholeRange) {
  struct Case {
    std::uint8_t s;
    std::uint16_t period;
    std::uint16_t width;
  };
  // Each width is s * period / 256 rounded down, plus one: 0x80 * 111 = 14208 gives 55 + 1 = 56.
  const Case cases[] = {
      {0x00, 111, 1},   {0x80, 111, 56},  {0xFF, 111, 111}, {0xFF, 256, 256},
      {0x00, 257, 1},   {0xFF, 257, 256},
      // Above period 257 a 16-bit product would wrap: 0xFF * 2458 = 626790.
      {0xFF, 2458, 2449}, {0x80, 2458, 1230}, {0x01, 2458, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(beep_pulse_width(c.s, c.period), c.width) << int{c.s} << " " << c.period;
  // These periods are all above 257, where a wrapped product would show as a width that falls
  // while the sample rises.
  for (std::uint16_t period : {std::uint16_t{300}, std::uint16_t{1997}, std::uint16_t{2458}})
    for (int s = 1; s < 256; ++s)
      ASSERT_GE(beep_pulse_width(static_cast<std::uint8_t>(s), period),
                beep_pulse_width(static_cast<std::uint8_t>(s - 1), period))
          << s << " " << period;
}

}  // namespace
