// Prints counter 0's period as the native player works it out, for every
// -f from 1.0000 to 44.1000 kHz in steps of 0.0005 (86,201 texts), on both
// timer clocks: "TEXT PERIOD_AT_2.4576MHz PERIOD_AT_1.9968MHz", a line each.
// tests/web/period.test.mjs compares the table with the WebAssembly
// build's periods for the same texts.
#include <cstdio>

#include "cli/number_readers.h"
#include "play/sample_clock.h"

int main() {
  constexpr int FIRST = 10000;  // in 1/10000 kHz
  constexpr int LAST = 441000;
  constexpr int STEP = 5;
  for (int f = FIRST; f <= LAST; f += STEP) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%04d", f / 10000, f % 10000);
    const double frequency = read_frequency(text);
    std::printf("%s %u %u\n", text, static_cast<unsigned>(period_for(frequency, timer_clock_khz(0x00))),
                static_cast<unsigned>(period_for(frequency, timer_clock_khz(0x80))));
  }
  return std::ferror(stdout) ? 1 : 0;
}
