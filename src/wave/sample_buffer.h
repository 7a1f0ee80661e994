// The samples of one wave, as the playback reads them.
#pragma once

#include <cstdint>

// One contiguous, zero-filled array of unsigned 8-bit offset-binary samples
// (0x80 is the zero level), indexed by a signed 32-bit sample number. At most
// SAMPLE_BUFFER_MAX bytes. Allocated by a loader, released with
// release_samples (loaders.h).
using SampleBuffer = std::uint8_t*;

inline constexpr std::int32_t SAMPLE_BUFFER_MAX = 0xFFFF0;  // 1,048,560
