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

// Drives sound through the whole playback as the machine does: the changes
// gathered in a buffer of the machine's size and handed over when it fills
// and at each render chunk, and finishes it one period after the last
// sample. Returns false with error set when the output failed.
inline bool play_beep(Sound& sound, const std::vector<std::uint8_t>& samples, std::uint32_t period,
                      std::string& error) {
  constexpr std::size_t BUFFER = 1024;
  std::vector<LineChange> changes;
  changes.reserve(BUFFER);
  std::uint64_t clock = 0;
  for (std::uint8_t s : samples) {
    if (changes.size() + 2 > BUFFER) {
      if (!sound.apply(changes, error)) return false;
      changes.clear();
    }
    changes.emplace_back(clock, LineChange::speaker, 0);
    changes.emplace_back(clock + (std::uint32_t{s} * period >> 8) + 1, LineChange::speaker, 1);
    clock += period;
    if (clock >= sound.next_render()) {
      if (!sound.apply(changes, error) || !sound.advance(clock, error)) return false;
      changes.clear();
    }
  }
  return sound.apply(changes, error) && sound.finish(clock + period, error);
}
