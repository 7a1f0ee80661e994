#include "play/sample_clock.h"

#include <cmath>
#include <limits>

// The period must round like the x87's extended format: in double precision
// 1996.8 / 4.096 + 0.5 rounds to exactly 488 although the quotient of the two
// doubles lies just below 487.5.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "period_for needs a long double with a 64-bit significand");

namespace {
constexpr std::uint8_t FLAG_CLOCK_1996 = 0x80;
}

double timer_clock_khz(std::uint8_t flag_byte) {
  return (flag_byte & FLAG_CLOCK_1996) ? 1996.8 : 2457.6;
}

std::uint16_t period_for(double frequency_khz, double clock_khz) {
  long double q = static_cast<long double>(clock_khz) / static_cast<long double>(frequency_khz) + 0.5L;
  if (!std::isfinite(q)) return 0;
  // Truncate toward zero, then keep the low 16 bits; fmodl is exact, so this
  // holds for any finite quotient without an out-of-range conversion.
  long double low = std::fmod(std::trunc(q), 65536.0L);
  if (low < 0) low += 65536.0L;
  return static_cast<std::uint16_t>(low);
}

std::uint16_t beep_restore_count(std::uint8_t flag_byte) {
  return (flag_byte & FLAG_CLOCK_1996) ? 998 : 1229;
}
