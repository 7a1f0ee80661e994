// The line changes of a beeper playback: each sample period the handler
// reloads counter 1 in mode 0, which drives the speaker low, and the count
// running out raises it again, so two edges per period with the width
// floor(s * period / 256) + 1 of the sample s.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "sound/sound.h"

// A 440 Hz tone at 80% of full scale, as unsigned 8-bit samples at rate.
inline std::vector<std::uint8_t> tone_samples(std::size_t count, double rate) {
  std::vector<std::uint8_t> s(count);
  for (std::size_t i = 0; i < count; ++i)
    s[i] = static_cast<std::uint8_t>(128 + std::lround(100.0 * std::sin(2 * 3.14159265358979 * 440.0 * i / rate)));
  return s;
}

// Drives sound through the whole playback, advancing at every period as the
// machine does at every halt, and finishes it one period after the last
// sample. Returns false with error set when the output failed.
inline bool play_beep(Sound& sound, const std::vector<std::uint8_t>& samples, std::uint32_t period,
                      std::string& error) {
  std::uint64_t clock = 0;
  for (std::uint8_t s : samples) {
    sound.speaker(clock, false);
    sound.speaker(clock + (std::uint32_t{s} * period >> 8) + 1, true);
    clock += period;
    if (!sound.advance(clock, error)) return false;
  }
  return sound.finish(clock + period, error);
}
