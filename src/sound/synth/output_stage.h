// The synthesis's last stage: the per-sample increments of the step buffer
// into 16-bit samples.
//
// The running sum of the increments is the band-limited level (it wraps
// harmlessly in 32 bits, see synth.cpp); the DC blocker
// y[n] = y[n-1] + x[n] - x[n-1] - y[n-1] * leak / 2^32 runs on whole units
// of it, and the blocked level is scaled and saturated to 16 bits, all in
// integers, so that every compiler and processor gives the same samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/speaker_filter.h"

class OutputStage {
 public:
  // leak: the blocker's pole is 1 - leak / 2^32. Output = (blocked * mul +
  // 2^39) >> 40 for blocked in [level_low, level_high], the extreme levels
  // whose outputs lie in 16 bits; below level_low it is -32768, above
  // level_high 32767. The first `lead` increments run through the sum and
  // the blocker without giving samples.
  OutputStage(std::int64_t leak, std::int64_t mul, std::int64_t level_low, std::int64_t level_high, std::size_t lead)
      : leak_(leak), mul_(mul), low_(level_low), high_(level_high), lead_(lead) {}

  // The increments of the next count samples, in order: appends a sample
  // for each (none for those of the lead).
  void run(const std::uint32_t* increments, std::size_t count, std::vector<std::int16_t>& out);
  // From now on the level goes through the blocker and the speaker's band
  // at rate, in double (speaker_filter.h), before it is scaled (the same
  // scale, rounding and saturation); an empty band is the line itself,
  // through the blocker in integers. Before any level has moved. wide: as
  // SpeakerFilter's.
  void pass_through(const SpeakerBand& band, std::uint32_t rate, bool wide);

 private:
  std::int64_t leak_, mul_, low_, high_;
  std::size_t lead_;         // increments still to run without output
  std::uint32_t sum_ = 0;    // running sum of the increments (wraps)
  std::int64_t blocked_ = 0;  // the blocker's output, in STEP_UNIT units
  std::unique_ptr<SpeakerFilter> speaker_;  // null: the line itself
  std::vector<double> levels_;              // the speaker's levels, a run at a time
};
