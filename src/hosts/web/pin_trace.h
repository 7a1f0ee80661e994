// The level of one of the machine's two analogue lines over time, for the
// page's view of the pins: the speaker line (0 or 1) or the printer latch
// (0 to 255), as the clocks it changed at and the levels it took, the
// first entry its level at clock 0.
//
// It is a trace (trace/trace.h), so that it sees the pins at the clock
// each change happens; it hands every call on to a second trace, the dump,
// when there is one.
#pragma once

#include <cstdint>
#include <vector>

#include "trace/trace.h"

class PinTrace final : public Trace {
 public:
  enum class Line { speaker, printer };
  // next: the trace that also gets every call, or null; it must outlive
  // this one. expected_changes: room reserved for that many.
  PinTrace(Line line, Trace* next, std::size_t expected_changes);

  void cli(std::uint64_t clock) override;
  void sti(std::uint64_t clock) override;
  void in(std::uint64_t clock, std::uint16_t port, std::uint8_t value) override;
  void out(std::uint64_t clock, std::uint16_t port, std::uint8_t value) override;
  void bios(std::uint64_t clock, std::uint16_t offset, std::uint8_t value) override;
  void getvec(std::uint64_t clock, std::uint8_t vector) override;
  void setvec(std::uint64_t clock, std::uint8_t vector, bool own) override;
  void irq(std::uint64_t clock, int line) override;
  void pins(std::uint64_t clock, const Pins& pins) override;
  // The second trace's result; true without one.
  bool finish(std::uint64_t clock) override;

  Line line() const { return line_; }
  // Clocks as doubles, which hold every clock of a run exactly (below 2^53).
  const std::vector<double>& clocks() const { return clocks_; }
  const std::vector<std::uint8_t>& levels() const { return levels_; }

 private:
  const Line line_;
  Trace* const next_;
  std::vector<double> clocks_;
  std::vector<std::uint8_t> levels_;
};
