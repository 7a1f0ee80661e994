// The levels of the machine's two analogue lines over time, for the page's
// view of the pins: the speaker line (0 or 1) and the printer latch (0 to
// 255), each as the clocks it changed at and the levels it took, the first
// entry its level at clock 0.
//
// Made from the line changes the machine hands to the sound
// (LineObserver, pc98/machine.h), so that a run keeps the fast halt: both lines
// are kept, since the changes say which line a wave moves. The line that
// does not play stays as it started and costs one entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pc98/machine.h"

class LineLevels final : public LineObserver {
 public:
  enum class Line { speaker, printer };
  struct Levels {
    // Clocks as doubles, which hold every clock of a run exactly (below 2^53).
    std::vector<double> clocks;
    std::vector<std::uint8_t> levels;
  };

  // The lines at clock 0, as the machine starts them; wave_samples: the
  // length of the wave, for the room a line takes when it first moves (the
  // speaker changes twice a sample, the latch at most once).
  LineLevels(bool speaker, std::uint8_t latch, std::size_t wave_samples);

  void handed_over(std::span<const LineChange> changes) override;

  const Levels& levels(Line line) const { return line == Line::speaker ? speaker_ : printer_; }
  // The line the wave played on: the speaker when it moved, else the
  // printer latch. A playback on the beeper always moves the speaker (the
  // one-shot's OUT is high once programmed, and the gate then opens); one on
  // the printer port leaves the speaker's gate closed, so the speaker stays
  // low even when the wave never moves the latch.
  Line played() const { return speaker_.levels.size() > 1 ? Line::speaker : Line::printer; }

 private:
  static void add(Levels& line, std::uint64_t clock, std::uint8_t level, std::size_t expected);

  const std::size_t wave_samples_;
  Levels speaker_;
  Levels printer_;
};
