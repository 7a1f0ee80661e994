// Intel 8259A programmable interrupt controller, as the PC-9800's BIOS
// leaves it: edge-triggered, fully nested (IR0 highest), non-specific end of
// interrupt.
//
// State is the three registers of the data sheet: IMR (mask), IRR (request
// latch, set by a rising edge on an IR input) and ISR (in service, set when
// the CPU acknowledges a request). A masked request stays in IRR until it is
// unmasked and acknowledged. A request is deliverable when it is unmasked and
// no line of equal or higher priority is in service, so a handler that sends
// no end of interrupt blocks its own line and every lower one, as on the chip.
//
// Only OCW1 (the mask, A0 = 1) and the non-specific EOI 0x20 (A0 = 0) are
// emulated; any other command or a read of A0 = 0 is an internal error.
#pragma once

#include <cstdint>

class Pic8259 {
 public:
  // imr: the mask as the BIOS leaves it; levels: the IR inputs at power-on,
  // which request nothing.
  explicit Pic8259(std::uint8_t imr, std::uint8_t levels = 0x00) : imr_(imr), levels_(levels) {}

  // The level of input IR line (0 to 7). A rising edge sets its IRR bit.
  void set_input(int line, bool level) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << line);
    if (level && !(levels_ & bit)) irr_ |= bit;
    levels_ = level ? (levels_ | bit) : (levels_ & ~bit & 0xFF);
  }

  // The mask holds back a request of line.
  bool masked(int line) const { return imr_ >> line & 1; }
  // A line of equal or higher priority (a lower number) is in service,
  // which holds back a request of line until its end of interrupt.
  bool held_by_service(int line) const { return isr_ & ((2u << line) - 1); }
  // The chip would pass a request of line to the CPU.
  bool can_take(int line) const { return !masked(line) && !held_by_service(line); }
  // A rising edge of line is latched in IRR, not yet acknowledged.
  bool requested(int line) const { return irr_ >> line & 1; }
  // The highest-priority request the chip can take, or -1.
  int deliverable() const;
  // INTA: moves the request of line from IRR to ISR.
  void acknowledge(int line) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << line);
    irr_ &= ~bit & 0xFF;
    isr_ |= bit;
  }

  // A high input pulses low and back between two accesses, and the CPU
  // acknowledges the request of that rising edge at once: for a line whose
  // input is high and whose IRR bit is clear, the same as set_input(line,
  // false), set_input(line, true) and acknowledge(line), which leave IRR
  // and the input as they were. A halt does this once per sample.
  void pulse_acknowledged(int line) { isr_ |= static_cast<std::uint8_t>(1u << line); }

  // Register access by A0 (0 command, 1 mask).
  void write(int a0, std::uint8_t data) {
    if (a0) {
      imr_ = data;  // OCW1
    } else if (data == OCW2_EOI) {
      // Non-specific EOI: clears the highest-priority bit in service, which
      // with IR0 highest is the lowest bit set. With none in service the
      // chip does nothing.
      isr_ &= static_cast<std::uint8_t>(isr_ - 1);
    } else {
      refuse_command(data);
    }
  }
  std::uint8_t read(int a0) const;

  std::uint8_t imr() const { return imr_; }
  bool input(int line) const { return levels_ >> line & 1; }
  std::uint8_t irr() const { return irr_; }
  std::uint8_t isr() const { return isr_; }

 private:
  static constexpr std::uint8_t OCW2_EOI = 0x20;  // R SL EOI = 0 0 1
  [[noreturn]] static void refuse_command(std::uint8_t data);

  std::uint8_t imr_;
  std::uint8_t irr_ = 0;
  std::uint8_t isr_ = 0;
  std::uint8_t levels_;  // IR input levels, for the edge detection
};
