// Spectral measurements for the fidelity figures: a 7-term Blackman-Harris
// window (highest sidelobe near -180 dB, so leakage never masks a -120 dB
// component), an FFT, and exact evaluation at any frequency.
#pragma once

#include <cstddef>
#include <vector>

struct Tone {
  double hz = 0;         // frequency
  double amplitude = 0;  // peak amplitude, in the signal's units
};

struct AliasReport {
  Tone fundamental;
  double worst_db = -400;  // strongest component off the harmonics, below limit_hz, re the fundamental
  double worst_hz = 0;
};

// The window at x in [0, 1) of its length: the N weights below are its
// values at x = i / N.
double blackman_harris7_at(double x);
// The window's N weights.
std::vector<double> blackman_harris7(std::size_t n);

// Amplitude of the windowed signal's component at hz (no scalloping: the
// sum is taken at hz itself). signal and window have the same length.
double amplitude_at(const std::vector<double>& signal, const std::vector<double>& window, double rate,
                    double hz);

// The strongest tone between lo_hz and hi_hz, its frequency refined to the
// maximum of the windowed spectrum.
Tone strongest_tone(const std::vector<double>& signal, double rate, double lo_hz, double hi_hz);

// The energy of the windowed signal between lo_hz and hi_hz (the bins in
// that band, summed). signal's length must be a power of two.
double band_energy(const std::vector<double>& signal, double rate, double lo_hz, double hi_hz);

// Finds the fundamental near expect_hz, then the strongest spectral peak up to
// limit_hz that is not within guard_hz (at least 10 bins) of a harmonic
// (DC counts as one).
// The signal's length must be a power of two.
AliasReport alias_report(const std::vector<double>& signal, double rate, double expect_hz,
                         double limit_hz, double guard_hz);
