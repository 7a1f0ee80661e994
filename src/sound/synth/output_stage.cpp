#include "sound/synth/output_stage.h"

#include <algorithm>
#include <cstdint>

void OutputStage::run(const std::uint32_t* increments, std::size_t count, std::vector<std::int16_t>& out) {
  const std::size_t skip = std::min(lead_, count);
  lead_ -= skip;
  const std::size_t at = out.size(), added = count - skip;
  // Grow geometrically: reserve() and resize() give exactly what is asked,
  // which would turn many small runs into quadratic copying.
  if (out.capacity() < at + added) out.reserve(std::max(at + added, 2 * out.capacity()));
  out.resize(at + added);
  std::int16_t* pcm = out.data() + at;
  // Through the speaker, the blocker is the band's first section, in
  // double as the band is: the sum's levels, the lead's included, are all
  // it takes from here, and the blocker's chain runs beside the band's.
  if (speaker_) {
    levels_.resize(count);
    std::uint32_t sum = sum_;
    for (std::size_t i = 0; i < count; ++i) {
      sum += increments[i];
      levels_[i] = static_cast<double>(static_cast<std::int32_t>(sum));
    }
    sum_ = sum;
    speaker_->run(levels_.data(), count, skip, pcm);
    return;
  }
  // The blocker's recursion is the loop's one chain from sample to sample:
  // y[n-1] to y[n] is a product, a shift and a subtraction, the difference
  // of x taken beside it.
  std::uint32_t sum = sum_;
  std::int64_t blocked = blocked_;
  std::int64_t level = static_cast<std::int32_t>(sum);
  const std::int64_t leak = leak_;
  auto advance = [&](std::size_t i) {
    sum += increments[i];
    const std::int64_t next = static_cast<std::int32_t>(sum);
    blocked = (blocked + (next - level)) - ((blocked * leak) >> 32);
    level = next;
  };
  for (std::size_t i = 0; i < skip; ++i) advance(i);
  // The rounded products of the levels between low and high lie in 16 bits;
  // a level past them saturates at the 16-bit extremes. (With a large gain
  // one unit of level is many output units, so the product at low or high
  // itself can fall short of the extreme.) The level is taken relative to
  // low, and low * mul + 2^39 added after the product: the same sum in one
  // add. A level past the ends is rare (a gain above 1 on a loud passage),
  // hence the branch.
  const std::int64_t mul = mul_, low = low_, range = high_ - low_;
  const std::int64_t bias = low_ * mul_ + (std::int64_t{1} << 39);
  auto convert = [&](std::size_t i) {
    advance(i);
    const std::int64_t above_low = blocked - low;
    if (static_cast<std::uint64_t>(above_low) > static_cast<std::uint64_t>(range)) [[unlikely]] {
      pcm[i - skip] = above_low < 0 ? INT16_MIN : INT16_MAX;
      return;
    }
    pcm[i - skip] = static_cast<std::int16_t>((above_low * mul + bias) >> 40);
  };
  // Four samples a turn, so that the loop's own counting and branch come
  // once for four conversions instead of with each.
  std::size_t i = skip;
  for (; i + 4 <= count; i += 4)
    for (std::size_t k = 0; k < 4; ++k) convert(i + k);
  for (; i < count; ++i) convert(i);
  sum_ = sum;
  blocked_ = blocked;
}

void OutputStage::pass_through(const SpeakerBand& band, std::uint32_t rate, bool wide) {
  if (band.empty()) {
    speaker_.reset();
    return;
  }
  // The blocker's pole, exactly; mul / 2^40 output units per unit of
  // blocked level, as in run().
  const double pole = 1.0 - static_cast<double>(leak_) / 4294967296.0;
  speaker_ = std::make_unique<SpeakerFilter>(band, rate, pole, static_cast<double>(mul_) / 1099511627776.0, wide);
}
