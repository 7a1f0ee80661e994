#include "measure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "sound/synth/synth.h"

namespace fidelity {

std::vector<std::uint8_t> test_wave() {
  std::vector<std::uint8_t> wave(SINE_LENGTH);
  for (int k = 0; k < SINE_LENGTH; ++k) {
    // k % SINE_PERIOD: the sine of a large argument is off by enough to tip
    // a sample that should be exactly 127.5 to the other side, and the wave
    // would no longer repeat exactly.
    const double v = 127.5 + 127.5 * std::sin(2.0 * std::numbers::pi * (k % SINE_PERIOD) / SINE_PERIOD);
    wave[k] = static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
  }
  return wave;
}

double band_hz(std::uint32_t rate) { return std::fmin(18000.0, 0.375 * rate); }

std::vector<LineChange> line_changes(const std::vector<std::uint8_t>& wave, std::uint32_t period, Line line,
                                     std::uint64_t start) {
  std::vector<LineChange> changes;
  changes.reserve(wave.size() * (line == Line::beeper ? 2 : 1));
  for (std::size_t k = 0; k < wave.size(); ++k) {
    const std::uint64_t t = start + (k + 1) * period;
    if (line == Line::beeper) {
      changes.push_back({t, LineChange::speaker, 0});
      changes.push_back({t + (wave[k] * period) / 256 + 1, LineChange::speaker, 1});
    } else {
      changes.push_back({t, LineChange::dac, wave[k]});
    }
  }
  return changes;
}

Render render(std::uint32_t clock_hz, std::uint32_t rate, double gain, const std::vector<LineChange>& changes,
              std::uint64_t end, const SpeakerBand& band) {
  Synth synth(clock_hz, rate, gain);
  synth.pass_through(band);
  synth.apply(changes);
  std::vector<std::int16_t> pcm;
  synth.finish(end, pcm);
  return {{pcm.begin(), pcm.end()}, synth.output_per_level()};
}

Span middle(std::size_t samples, std::size_t window) {
  std::size_t n = window;
  while (n > samples / 2) n /= 2;
  return {(samples - n) / 2, n};
}

std::vector<double> slice(const std::vector<double>& x, Span span) {
  const auto from = x.begin() + static_cast<std::ptrdiff_t>(span.from);
  return {from, from + static_cast<std::ptrdiff_t>(span.size)};
}

AliasReport test_wave_aliases(Clock clock, std::uint32_t rate, Line line, double gain, double limit_hz,
                              Render* whole) {
  const std::vector<std::uint8_t> wave = test_wave();
  const std::uint64_t start = 1000;
  Render r = render(clock.hz, rate, gain, line_changes(wave, clock.period, line, start),
                    start + (wave.size() + 2) * clock.period);
  const AliasReport report =
      alias_report(slice(r.samples, middle(r.samples.size())), rate, test_tone_hz(clock), limit_hz, GUARD_HZ);
  if (whole) *whole = std::move(r);
  return report;
}

std::vector<double> passband_tones(std::uint32_t rate) {
  const double band = band_hz(rate);
  std::vector<double> tones;
  for (double hz : {100, 500, 1000, 2000, 5000, 8000, 10000, 12000, 15000, 17000, 18000})
    if (hz <= band) tones.push_back(hz);
  if (tones.back() < band) tones.push_back(band);
  return tones;
}

double bare_line_amplitude(const std::vector<LineChange>& changes, std::uint32_t clock_hz, double t0, double t1,
                           double hz) {
  // e^(-i 2 pi hz t), the phase reduced to a turn before the sine is taken.
  auto phasor = [hz](double t) {
    const double turns = hz * t;
    return std::polar(1.0, -2.0 * std::numbers::pi * (turns - std::floor(turns)));
  };
  std::complex<double> sum = 0;
  double weight = 0;
  // A level held from a to b seconds: its integral against the phasor is
  // (phasor(a) - phasor(b)) / (i 2 pi hz), the 1 / (2 pi hz) taken at the end.
  // A piece is at most a period (23 us) of a stretch of a second and more,
  // over which the window's weight barely moves: the piece takes it at its
  // middle.
  auto piece = [&](double a, double b, double level) {
    a = std::max(a, t0), b = std::min(b, t1);
    if (b <= a) return;
    const double w = blackman_harris7_at(((a + b) / 2 - t0) / (t1 - t0));
    weight += w * (b - a);
    if (level != 0) sum += w * level * (phasor(a) - phasor(b));
  };
  double speaker = 0.5, dac = -0.5, from = 0;
  for (const LineChange& c : changes) {
    const double t = static_cast<double>(c.clock()) / clock_hz;
    if (t >= t1) break;
    piece(from, t, speaker + dac);
    from = t;
    if (c.line() == LineChange::speaker)
      speaker = c.level() ? -0.5 : 0.5;
    else
      dac = (c.level() - 128) / 256.0;
  }
  piece(from, t1, speaker + dac);
  return 2.0 * std::abs(sum) / (2.0 * std::numbers::pi * hz) / weight;
}

double passband_error_db(Clock clock, std::uint32_t rate, Line line, double hz, double gain, std::size_t window,
                         const SpeakerBand& band) {
  // Enough of the tone for two windows of output and a little more, so
  // that the window lies clear of the start and the end.
  const double machine_rate = clock.machine_rate();
  const auto n = static_cast<std::size_t>(std::ceil((2.0 * static_cast<double>(window) + 64) * machine_rate / rate));
  std::vector<std::uint8_t> wave(n);
  for (std::size_t k = 0; k < n; ++k)
    wave[k] = static_cast<std::uint8_t>(
        std::lround(127.5 + 127.0 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(k) / machine_rate)));
  const std::vector<LineChange> changes = line_changes(wave, clock.period, line, 0);
  const Render r = render(clock.hz, rate, gain, changes, (n + 2) * std::uint64_t{clock.period}, band);
  const Span span = middle(r.samples.size(), window);
  const std::vector<double> out = slice(r.samples, span);
  const double measured = amplitude_at(out, blackman_harris7(out.size()), rate, hz) / r.output_per_level;
  const double bare = bare_line_amplitude(changes, clock.hz, static_cast<double>(span.from) / rate,
                                          static_cast<double>(span.from + span.size) / rate, hz);
  return 20.0 * std::log10(measured / bare);
}

double speaker_response_db(Clock clock, std::uint32_t rate, const SpeakerBand& band, double hz) {
  return passband_error_db(clock, rate, Line::beeper, hz, 1.0, WINDOW, band) -
         passband_error_db(clock, rate, Line::beeper, hz, 1.0, WINDOW);
}

double analogue_response_db(const SpeakerBand& band, double hz) {
  double db = 0;
  for (const SpeakerTerm& t : band.terms) {
    const double ratio = t.kind == SpeakerTerm::Kind::low_pass ? hz / t.hz : t.hz / hz;
    db -= 10.0 * std::log10(1.0 + std::pow(ratio, 2.0 * t.order));
  }
  return db;
}

std::vector<std::uint8_t> voiced_wave(double machine_rate, std::size_t samples) {
  std::vector<std::uint8_t> wave(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / machine_rate;
    double v = 0;
    // Phases spread (k^2) so that the harmonics do not all peak together.
    for (int k = 1; k <= 22; ++k) v += std::sin(2.0 * std::numbers::pi * 150.0 * k * t + 0.7 * k * k) / k;
    wave[i] = static_cast<std::uint8_t>(std::lround(std::clamp(128.0 + 40.0 * v, 0.0, 255.0)));
  }
  return wave;
}

double carrier_against_speech_db(std::uint32_t clock_hz, std::uint32_t period, std::uint32_t rate,
                                 const std::vector<std::uint8_t>& wave, const SpeakerBand& band) {
  const Render r = render(clock_hz, rate, 1.0, line_changes(wave, period, Line::beeper, 0),
                          (wave.size() + 2) * std::uint64_t{period}, band);
  const std::vector<double> x = slice(r.samples, middle(r.samples.size()));
  const double carrier = static_cast<double>(clock_hz) / period;
  const double top = std::min(carrier + 1000.0, rate / 2.0);
  return 10.0 * std::log10(band_energy(x, rate, carrier - 1000.0, top) / band_energy(x, rate, 100.0, 3400.0));
}

}  // namespace fidelity
