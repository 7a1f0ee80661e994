// Level changes for driving Synth in tests, and helpers to render them.
#pragma once

#include <cmath>
#include <numbers>
#include <cstdint>
#include <vector>

#include "sound/synth/synth.h"

inline void apply(Synth& synth, const LineChange& c) {
  if (c.line() == LineChange::speaker)
    synth.speaker(c.clock(), c.level() != 0);
  else
    synth.dac(c.clock(), c.level());
}

// Renders all changes with one finish() at end.
inline std::vector<std::int16_t> render_all(std::uint32_t clock_hz, std::uint32_t rate,
                                            const std::vector<LineChange>& changes, std::uint64_t end,
                                            double gain = 1.0, Synth::VectorUnit unit = Synth::VectorUnit::best) {
  Synth synth(clock_hz, rate, gain, unit);
  for (const auto& c : changes) apply(synth, c);
  std::vector<std::int16_t> out;
  synth.finish(end, out);
  return out;
}

// PWM through the beeper as the handler drives it: low at each period's
// start for floor(s * period / 256) + 1 clocks, then high.
inline std::vector<LineChange> beeper_wave(const std::vector<std::uint8_t>& wave, std::uint32_t period,
                                           std::uint64_t start) {
  std::vector<LineChange> out;
  for (std::size_t k = 0; k < wave.size(); ++k) {
    std::uint64_t t = start + k * period;
    out.push_back({t, LineChange::speaker, 0});
    out.push_back({t + (wave[k] * period) / 256 + 1, LineChange::speaker, 1});
  }
  return out;
}

inline std::vector<LineChange> dac_wave(const std::vector<std::uint8_t>& wave, std::uint32_t period,
                                        std::uint64_t start) {
  std::vector<LineChange> out;
  for (std::size_t k = 0; k < wave.size(); ++k) out.push_back({start + k * period, LineChange::dac, wave[k]});
  return out;
}

// Amplitude of the component at cycles_per_sample over samples [from, to),
// which should hold a whole number of its periods.
inline double tone_amplitude(const std::vector<std::int16_t>& x, std::size_t from, std::size_t to,
                             double cycles_per_sample) {
  double re = 0, im = 0;
  for (std::size_t i = from; i < to; ++i) {
    double phase = 2 * std::numbers::pi * cycles_per_sample * static_cast<double>(i);
    re += x[i] * std::cos(phase);
    im += x[i] * std::sin(phase);
  }
  return 2 * std::hypot(re, im) / static_cast<double>(to - from);
}
