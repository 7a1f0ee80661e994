/*
 * Measures tones and bands in a sampled signal, always through the same seven-term window. Single
 * frequencies are summed directly in the time domain, which works at any frequency and any length;
 * whole spectra go through a radix-2 FFT, which needs a power of two. alias_report joins the two:
 * a direct search fixes the fundamental, then the FFT bins between its harmonics are compared with
 * it. No call changes its input or leaves state behind.
 */
#include "spectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

// In place, radix 2; n a power of two. The twiddles are taken once, each
// from its own angle, rather than by a running product.
void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  // j runs through the bit-reversed values of i, adding one from the top bit down: for n = 8 it
  // goes 4, 2, 6, 1, 5, 3, 7. Swapping only when i < j exchanges each pair once; a second swap
  // would undo the first.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  std::vector<std::complex<double>> twiddle(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k)
    twiddle[k] = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n));
  for (std::size_t len = 2; len <= n; len <<= 1) {
    // A transform of len points needs every stride-th entry of the one table: for n = 8 and len =
    // 4, entries 0 and 2, which are 1 and -i.
    const std::size_t stride = n / len;
    for (std::size_t i = 0; i < n; i += len) {
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> w = twiddle[k * stride];
        const std::complex<double> u = a[i + k], x = a[i + k + len / 2];
        const std::complex<double> v(x.real() * w.real() - x.imag() * w.imag(),
                                     x.real() * w.imag() + x.imag() * w.real());
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

}  // namespace

double blackman_harris7_at(double x) {
  static const double a[7] = {0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                              0.01081174209837, 0.00077658482522, 0.00001388721735};
  // cos(k angle) by the recurrence cos(k a) = 2 cos(a) cos((k - 1) a) -
  // cos((k - 2) a): one cosine a point.
  const double c1 = std::cos(2.0 * std::numbers::pi * x);
  double before = 1.0, here = c1, v = a[0] - a[1] * c1;
  for (int k = 2; k < 7; ++k) {
    const double next = 2.0 * c1 * here - before;
    before = here, here = next;
    // The signs alternate, so at x = 0.5, where cos(k pi) alternates too, the terms add up to
    // about 1, and at x = 0 they nearly cancel.
    v += (k % 2 ? -a[k] : a[k]) * here;
  }
  return v;
}

std::vector<double> blackman_harris7(std::size_t n) {
  std::vector<double> w(n);
  for (std::size_t i = 0; i < n; ++i) w[i] = blackman_harris7_at(static_cast<double>(i) / static_cast<double>(n));
  return w;
}

double amplitude_at(const std::vector<double>& signal, const std::vector<double>& window, double rate,
                    double hz) {
  // The phase turns by a fixed step a sample: a rotation per sample, the
  // exact phase taken afresh every BLOCK samples so that the rounding of
  // the running product never builds up.
  constexpr std::size_t BLOCK = 256;
  const double step = 2.0 * std::numbers::pi * hz / rate;
  const double turn_re = std::cos(step), turn_im = -std::sin(step);
  double re = 0, im = 0, weight = 0;
  for (std::size_t from = 0; from < signal.size(); from += BLOCK) {
    double c = std::cos(step * static_cast<double>(from)), s = -std::sin(step * static_cast<double>(from));
    const std::size_t to = std::min(signal.size(), from + BLOCK);
    for (std::size_t i = from; i < to; ++i) {
      const double x = signal[i] * window[i];
      re += x * c;
      im += x * s;
      weight += window[i];
      const double next_c = c * turn_re - s * turn_im;
      s = c * turn_im + s * turn_re;
      c = next_c;
    }
  }
  // A real tone puts half its amplitude at +hz and half at -hz, hence the 2; dividing by the
  // window's sum undoes its gain.
  return 2.0 * std::hypot(re, im) / weight;
}

Tone strongest_tone(const std::vector<double>& signal, double rate, double lo_hz, double hi_hz) {
  auto window = blackman_harris7(signal.size());
  const double bin = rate / static_cast<double>(signal.size());
  double best_hz = lo_hz, best = -1;
  // Steps of one bin cannot miss the main lobe, which reaches 7 bins to each side.
  for (double f = lo_hz; f <= hi_hz; f += bin) {
    double a = amplitude_at(signal, window, rate, f);
    if (a > best) best = a, best_hz = f;
  }
  // Golden-section search on the main lobe around the best bin.
  double lo = best_hz - bin, hi = best_hz + bin;
  // As g * g = 1 - g, one old probe always lands where a new one is due, so each round costs one
  // evaluation. On [0, 1] the probes are 0.382 and 0.618; dropping the left end makes 0.618 the
  // lower probe and 0.764 the new upper one.
  const double g = (std::sqrt(5.0) - 1) / 2;
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  double f1 = amplitude_at(signal, window, rate, x1), f2 = amplitude_at(signal, window, rate, x2);
  for (int i = 0; i < 60; ++i) {
    if (f1 < f2) {
      lo = x1, x1 = x2, f1 = f2, x2 = lo + g * (hi - lo), f2 = amplitude_at(signal, window, rate, x2);
    } else {
      hi = x2, x2 = x1, f2 = f1, x1 = hi - g * (hi - lo), f1 = amplitude_at(signal, window, rate, x1);
    }
  }
  double hz = (lo + hi) / 2;
  return {hz, amplitude_at(signal, window, rate, hz)};
}

AliasReport alias_report(const std::vector<double>& signal, double rate, double expect_hz,
                         double limit_hz, double guard_hz) {
  AliasReport report;
  report.fundamental = strongest_tone(signal, rate, expect_hz * 0.97, expect_hz * 1.03);
  // The harmonics are built on the measured frequency because an error grows with the harmonic's
  // number: 1 Hz off becomes 16 Hz at the 16th, beyond a 12 Hz guard.
  const double f0 = report.fundamental.hz;

  const std::size_t n = signal.size();
  auto window = blackman_harris7(n);
  double weight = 0;
  std::vector<std::complex<double>> a(n);
  for (std::size_t i = 0; i < n; ++i) a[i] = signal[i] * window[i], weight += window[i];
  fft(a);
  const double bin = rate / static_cast<double>(n);
  guard_hz = std::max(guard_hz, 10 * bin);  // the window's main lobe is 7 bins each side
  for (std::size_t k = 1; k < n / 2 && static_cast<double>(k) * bin <= limit_hz; ++k) {
    double hz = static_cast<double>(k) * bin;
    double harmonic = std::round(hz / f0) * f0;
    if (std::fabs(hz - harmonic) <= guard_hz) continue;
    double amp = 2.0 * std::abs(a[k]) / weight;
    // The 1e-30 keeps an empty bin at a finite -600 dB, below the starting -400.
    double db = 20.0 * std::log10(amp / report.fundamental.amplitude + 1e-30);
    if (db > report.worst_db) report.worst_db = db, report.worst_hz = hz;
  }
  return report;
}

double band_energy(const std::vector<double>& signal, double rate, double lo_hz, double hi_hz) {
  const std::size_t n = signal.size();
  const std::vector<double> w = blackman_harris7(n);
  std::vector<std::complex<double>> a(n);
  for (std::size_t i = 0; i < n; ++i) a[i] = signal[i] * w[i];
  fft(a);
  double energy = 0;
  for (std::size_t k = 0; k <= n / 2; ++k) {
    const double hz = static_cast<double>(k) * rate / static_cast<double>(n);
    // Squared magnitudes without scaling, so results compare only between signals of equal length.
    // Both edges are included.
    if (hz >= lo_hz && hz <= hi_hz) energy += std::norm(a[k]);
  }
  return energy;
}
