#include "sound/reference_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "sound/synth/step_kernel.h"
#include "sound/synth/step_rows.h"

namespace {

__extension__ typedef unsigned __int128 uint128;
__extension__ typedef __int128 int128;

// Tap k of the step at position remainder rest (in 1 / den of a sample):
// the exact table's row when the rate has one, else the two neighbouring
// steps of the interpolated table blended fraction / 65536 of the way and
// differenced, tap k being the blend at k less the blend at k - 1.
struct Kernel {
  std::shared_ptr<const StepTable> table;
  bool exact;
  std::uint64_t den;

  std::int32_t tap(std::uint64_t rest, int k) const {
    if (exact) return table->deltas[padded_row(rest) + k];
    const std::uint64_t phase = (rest * interp_scale(den)) >> 32;
    const std::size_t lower = padded_step(phase >> 16);
    const std::int32_t fraction = static_cast<std::int32_t>(phase & 0xFFFF);
    auto blend = [&](int at) -> std::int32_t {
      if (at < 0) return 0;
      const std::int32_t a = table->steps[lower + at], b = table->steps[lower + STEP_STEP_ROW + at];
      return a + (((b - a) * fraction) >> 16);
    };
    return blend(k) - blend(k - 1);
  }
};

}  // namespace

std::vector<std::int16_t> reference_synthesis(std::uint32_t clock_hz, std::uint32_t rate, double gain,
                                              std::span<const LineChange> changes, std::uint64_t end) {
  const std::uint64_t common = std::gcd(clock_hz, rate);
  const std::uint64_t den = clock_hz / common, num = rate / common;
  const bool exact = den <= STEP_MAX_EXACT_PHASES;
  const Kernel kernel{step_table(exact ? static_cast<int>(den) : STEP_INTERP_PHASES), exact, den};

  // Slot i holds the increment of output sample i - STEP_LEAD: a step at
  // clock 0 reaches STEP_LEAD samples back.
  const std::uint64_t samples = static_cast<std::uint64_t>((uint128{end} * num + den - 1) / den);
  std::vector<std::int64_t> increments(samples + STEP_LEAD + STEP_TAPS, 0);
  bool high = false;  // the speaker low, +0.5
  int dac = 0;        // latch 0x80
  for (const LineChange& change : changes) {
    std::int32_t size;  // in 1/256 of a level
    if (change.line() == LineChange::speaker) {
      const bool to_high = change.level() != 0;
      if (to_high == high) continue;
      high = to_high;
      size = to_high ? -SPEAKER_SWING : SPEAKER_SWING;
    } else {
      const int level = static_cast<int>(change.level()) - 128;
      if (level == dac) continue;
      size = level - dac;
      dac = level;
    }
    const uint128 position = uint128{change.clock()} * num;
    const std::uint64_t sample = static_cast<std::uint64_t>(position / den);
    const std::uint64_t rest = static_cast<std::uint64_t>(position % den);
    for (int k = 0; k < STEP_TAPS; ++k)
      increments[sample + k] += std::int64_t{kernel.tap(rest, k)} * size;
  }

  // The blocker's pole and the output's scale, as the synthesis sets them.
  const double ideal_pole = std::exp(-2.0 * std::numbers::pi * 20.0 / rate);
  const std::int64_t leak = std::llround((1.0 - ideal_pole) * 4294967296.0);
  const double pole = 1.0 - static_cast<double>(leak) / 4294967296.0;
  const double scale = gain * 32767.0 / (128.0 * step_worst_peak(*kernel.table, pole));
  const std::int64_t mul = std::max<std::int64_t>(1, std::llround(scale * 1099511627776.0));

  std::vector<std::int16_t> out;
  out.reserve(samples);
  std::int64_t sum = 0, last = 0, blocked = 0;
  for (std::uint64_t i = 0; i < samples + STEP_LEAD; ++i) {
    sum += increments[i];
    // The level is the sum's 32 bits, as the synthesis keeps it.
    const std::int64_t level = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum));
    blocked = blocked + (level - last) - ((blocked * leak) >> 32);
    last = level;
    if (i < STEP_LEAD) continue;
    const int128 value = (int128{blocked} * mul + (int128{1} << 39)) >> 40;
    out.push_back(static_cast<std::int16_t>(std::clamp<int128>(value, -32768, 32767)));
  }
  return out;
}
