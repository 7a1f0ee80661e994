#include "sound/synth/step_kernel.h"

#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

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

// The step's value at u = i / phases samples, for i in [-STEP_HALF * phases,
// STEP_HALF * phases], in STEP_UNIT units: 0 at the left edge, exactly
// STEP_UNIT at the right one. Four-point Gauss-Legendre over each grid cell;
// the integrand is smooth at this scale, so the sum is good to double
// precision long before the integer rounding.
std::vector<std::int32_t> step_grid(int phases) {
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

std::shared_ptr<const StepTable> build(int phases) {
  auto grid = step_grid(phases);
  const int origin = STEP_HALF * phases;  // grid index of u = 0
  const int last = 2 * STEP_HALF * phases;
  auto at = [&](int i) { return i < 0 ? 0 : i > last ? STEP_UNIT : grid[i]; };

  auto table = std::make_shared<StepTable>();
  table->phases = phases;
  table->steps.assign(padded_step(phases + 1) - STEP_ALIGN, 0);
  table->deltas.assign(padded_row(phases), 0);
  // Tap j of phase p is sample n - STEP_LEAD + j for a step at n + p / phases,
  // at u = j - STEP_LEAD - p / phases from the step.
  for (int p = 0; p <= phases; ++p) {
    for (int j = 0; j < STEP_TAPS; ++j) {
      int i = origin + (j - STEP_LEAD) * phases - p;
      table->steps[padded_step(p) + j] = at(i);
      if (p < phases) table->deltas[padded_row(p) + j] = at(i) - at(i - phases);
    }
    for (int j = STEP_TAPS; j < STEP_TAPS + STEP_ALIGN; ++j) table->steps[padded_step(p) + j] = STEP_UNIT;
  }
  table->swings.resize(table->deltas.size());
  for (std::size_t i = 0; i < table->deltas.size(); ++i) table->swings[i] = table->deltas[i] * SPEAKER_SWING;
  return table;
}

}  // namespace

std::shared_ptr<const StepTable> step_table(int phases) {
  static std::mutex lock;
  static std::map<int, std::shared_ptr<const StepTable>> tables;
  std::lock_guard<std::mutex> guard(lock);
  auto& slot = tables[phases];
  if (!slot) slot = build(phases);
  return slot;
}

double step_worst_peak(const StepTable& table, double pole) {
  // Output sample 0 is the sum over grid cells of (level in the cell) times
  // the cell's weight c[i]: the step's increment across the cell, seen
  // through the DC blocker. The worst input puts +1 or -1 in every cell by
  // the sign of its weight, so the peak is the sum of |c[i]|. Cell i lies
  // i / phases samples before sample 0; d[i] is the step's increment there
  // and the blocker adds d[i - k * phases] * (pole - 1) * pole^(k - 1).
  const int q = table.phases;
  const int span = 2 * STEP_HALF * q;
  std::vector<double> d(span + 1);  // d[i + STEP_HALF * q], i in (-STEP_HALF q, STEP_HALF q]
  auto grid = [&](int i) -> double {  // step value at u = i / q
    if (i <= -STEP_HALF * q) return 0.0;
    if (i >= STEP_HALF * q) return STEP_UNIT;
    int p = ((-i) % q + q) % q;          // phase with u = j - STEP_LEAD - p / q
    int j = (i + p) / q + STEP_LEAD;
    return table.steps[padded_step(p) + j];
  };
  for (int i = -STEP_HALF * q + 1; i <= STEP_HALF * q; ++i)
    d[i + STEP_HALF * q] = grid(i) - grid(i - 1);
  auto dat = [&](long i) { return (i <= -STEP_HALF * q || i > STEP_HALF * q) ? 0.0 : d[i + STEP_HALF * q]; };

  // Directly while the step itself still reaches the cell, then in closed
  // form: once the whole step lies behind the cell, the cell's weight is
  // (pole - 1) pole^(a - 1) g(r) for a cell a samples and r grid points
  // back, so the rest of the tail sums geometrically.
  const int direct = STEP_HALF + 1;
  double peak = 0.0;
  for (long i = -STEP_HALF * q + 1; i < static_cast<long>(direct) * q; ++i) {
    double c = dat(i);
    double tap = pole - 1.0;
    for (long k = 1; i - k * q > -STEP_HALF * q; ++k, tap *= pole) c += tap * dat(i - k * q);
    peak += std::fabs(c);
  }
  double rest = 0.0;
  for (int r = 0; r < q; ++r) {
    double g = 0.0;
    for (int t = -STEP_HALF; t <= STEP_HALF; ++t) g += std::pow(pole, -t) * dat(static_cast<long>(t) * q + r);
    rest += std::fabs(g);
  }
  return peak + rest * std::pow(pole, direct - 1);
}
