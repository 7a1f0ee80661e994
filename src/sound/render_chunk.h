// When the outputs render: in chunks of machine time, so that the per-halt
// advance is one comparison and the synthesis runs a few hundred times a
// second of machine time instead of tens of thousands. The machine advances
// its sound once a chunk; an advance in between would find nothing due.
#pragma once

#include <cstdint>

struct RenderChunk {
  // Machine clocks per chunk: clock_hz / 100 (10 ms), at least 1.
  explicit RenderChunk(std::uint32_t clock_hz) : clocks(clock_hz / 100 ? clock_hz / 100 : 1), next(clocks) {}

  // True when clock has reached the end of the current chunk; the next
  // chunk then ends one chunk after clock.
  bool due(std::uint64_t clock) {
    if (clock < next) return false;
    next = clock + clocks;
    return true;
  }

  std::uint64_t clocks;
  std::uint64_t next;
};
