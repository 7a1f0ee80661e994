/*
 * Records when one chosen line changes level while passing each trace call to the next trace, if
 * there is one. Only pins adds to the two vectors, which grow together, so that entry i of one
 * belongs to entry i of the other.
 */
#include "hosts/web/pin_trace.h"

PinTrace::PinTrace(Line line, Trace* next, std::size_t expected_changes) : line_(line), next_(next) {
  clocks_.reserve(expected_changes);
  levels_.reserve(expected_changes);
}

void PinTrace::cli(std::uint64_t clock) {
  if (next_) next_->cli(clock);
}
void PinTrace::sti(std::uint64_t clock) {
  if (next_) next_->sti(clock);
}
void PinTrace::in(std::uint64_t clock, std::uint16_t port, std::uint8_t value) {
  if (next_) next_->in(clock, port, value);
}
void PinTrace::out(std::uint64_t clock, std::uint16_t port, std::uint8_t value) {
  if (next_) next_->out(clock, port, value);
}
void PinTrace::bios(std::uint64_t clock, std::uint16_t offset, std::uint8_t value) {
  if (next_) next_->bios(clock, offset, value);
}
void PinTrace::getvec(std::uint64_t clock, std::uint8_t vector) {
  if (next_) next_->getvec(clock, vector);
}
void PinTrace::setvec(std::uint64_t clock, std::uint8_t vector, bool own) {
  if (next_) next_->setvec(clock, vector, own);
}
void PinTrace::irq(std::uint64_t clock, int line) {
  if (next_) next_->irq(clock, line);
}

void PinTrace::pins(std::uint64_t clock, const Pins& pins) {
  const std::uint8_t level = line_ == Line::speaker ? std::uint8_t{pins.speaker} : pins.printer;
  // The pins are reported after every operation that can move one: most
  // reports leave this line where it was.
  if (levels_.empty() || levels_.back() != level) {
    // Reports of 0, 0, 1, 1, 0 at clocks 0, 5, 9, 12, 20 leave clocks 0, 9, 20 and levels 0, 1, 0.
    clocks_.push_back(static_cast<double>(clock));
    levels_.push_back(level);
  }
  // Passed on even when this line did not move, as another pin may have.
  if (next_) next_->pins(clock, pins);
}

bool PinTrace::finish(std::uint64_t clock) { return !next_ || next_->finish(clock); }
