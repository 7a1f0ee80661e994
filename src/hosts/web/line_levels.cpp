#include "hosts/web/line_levels.h"

LineLevels::LineLevels(bool speaker, std::uint8_t latch, std::size_t wave_samples) : wave_samples_(wave_samples) {
  speaker_.clocks.push_back(0);
  speaker_.levels.push_back(speaker ? 1 : 0);
  printer_.clocks.push_back(0);
  printer_.levels.push_back(latch);
}

void LineLevels::add(Levels& line, std::uint64_t clock, std::uint8_t level, std::size_t expected) {
  // A record at the level the line already has is no change: a fall of
  // counter 1's OUT behind the speaker's closed gate.
  if (line.levels.back() == level) return;
  if (line.levels.size() == 1) {
    line.clocks.reserve(expected);
    line.levels.reserve(expected);
  }
  line.clocks.push_back(static_cast<double>(clock));
  line.levels.push_back(level);
}

void LineLevels::handed_over(std::span<const LineChange> changes) {
  for (const LineChange change : changes) {
    if (change.line() == LineChange::speaker)
      add(speaker_, change.clock(), change.level(), 2 * wave_samples_ + 16);
    else
      add(printer_, change.clock(), change.level(), wave_samples_ + 16);
  }
}
