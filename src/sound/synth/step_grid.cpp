#include "sound/synth/step_grid.h"

#include <cmath>
#include <numbers>

#include "sound/synth/step_kernel.h"

namespace {

// Kaiser window shape and the sinc's cutoff, in cycles per output sample.
// With STEP_HALF = 11 this keeps the response within 0.13 dB of flat up to
// 0.375 of the rate (18 kHz at 48 kHz) and 103 dB down from 0.625 (30 kHz,
// whose alias lands on 18 kHz) up, so the aliases that fall into the band
// stay below the 16-bit floor. The cutoff sits under half the rate because
// the transition band must end at 0.625 while the window's main lobe is
// wide for so short a kernel; 11 samples a side (24 taps, three 8-lane
// vectors) is the shortest that meets both edges with margin: 13 reaches
// 117 dB, 15 reaches 118 dB, at a third more work per step.
constexpr double KAISER_BETA = 10.5;
constexpr double CUTOFF = 0.47;

double bessel_i0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 100; ++k) {
    double t = x / (2.0 * k);
    term *= t * t;
    sum += term;
    if (term < 1e-18 * sum) break;
  }
  return sum;
}

// The kernel at u samples from the step.
double kernel(double u) {
  double r = u / STEP_HALF;
  if (r <= -1.0 || r >= 1.0) return 0.0;
  double x = 2.0 * CUTOFF * u;
  double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
  static const double window_norm = 1.0 / bessel_i0(KAISER_BETA);
  return 2.0 * CUTOFF * sinc * bessel_i0(KAISER_BETA * std::sqrt(1.0 - r * r)) * window_norm;
}

}  // namespace

// Four-point Gauss-Legendre over each grid cell; the integrand is smooth at
// this scale, so the sum is good to double precision long before the integer
// rounding.
std::vector<std::int32_t> compute_step_grid(int phases) {
  const int cells = 2 * STEP_HALF * phases;
  std::vector<double> sum(cells + 1, 0.0);
  const double nodes[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563,
                           0.8611363115940526};
  const double weights[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461,
                             0.3478548451374538};
  const double width = 1.0 / phases;
  for (int c = 0; c < cells; ++c) {
    double mid = -STEP_HALF + (c + 0.5) * width;
    double area = 0.0;
    for (int k = 0; k < 4; ++k) area += weights[k] * kernel(mid + 0.5 * width * nodes[k]);
    sum[c + 1] = sum[c] + area * 0.5 * width;
  }
  std::vector<std::int32_t> grid(cells + 1);
  for (int c = 0; c <= cells; ++c)
    grid[c] = static_cast<std::int32_t>(std::lround(sum[c] / sum[cells] * STEP_UNIT));
  grid[0] = 0;
  grid[cells] = STEP_UNIT;
  return grid;
}
