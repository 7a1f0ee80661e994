// The synthesis written the plain way, as the reference its fast path is
// held to: for each change its position, its kernel row and a direct add
// into a buffer of the whole output, then one loop of the running sum, the
// DC blocker and the scaling. No window, no blocks, no rows kept, no
// batches: every step is computed from the step table where it happens.
// The same integers as Synth's, so the samples must be the same bit for bit
// (tests/sound/reference_synth_test.cpp, fuzz/fuzz_synth.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sound/line_change.h"

// Every sample of a run at rate from changes (in clock order, none past
// end) whose machine time ends at end: samples_for(end) of them, as
// Synth(clock_hz, rate, gain) gives them from apply(changes), finish(end).
std::vector<std::int16_t> reference_synthesis(std::uint32_t clock_hz, std::uint32_t rate, double gain,
                                              std::span<const LineChange> changes, std::uint64_t end);
