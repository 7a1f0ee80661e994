// The machine's trace: what the program did on its machine and what the
// machine's pins did, for people who study how the PC-9800 made sound.
//
// Two forms (SNRL_TRACE): the text trace (text_trace.h), a line per
// operation of the program, and the Value Change Dump (vcd_trace.h), the
// pins as a logic analyser would record them. The machine calls every
// operation as it happens and reports its pins after each operation that
// can move one and after each timer edge, so that each pin's changes reach
// the trace at their own clocks. Clocks never go back.
#pragma once

#include <cstdint>

// The pins a trace shows, as they stand at a clock.
struct Pins {
  bool out0 = true;       // 8253 counter 0 OUT: the sample clock, wired to IR0
  bool out1 = true;       // 8253 counter 1 OUT: the beeper's pulse
  bool beep_off = true;   // system port (8255 port C) bit 3
  bool speaker = false;   // counter 1's OUT as it reaches the speaker
  bool ir0 = true;        // master 8259A IR0 input
  bool irr0 = false;      // master 8259A IR0's request, in service and mask bits
  bool isr0 = false;
  bool imr0 = true;
  bool interrupt_flag = true;  // the CPU's IF
  std::uint8_t printer = 0;    // the printer port's data latch
  bool operator==(const Pins&) const = default;
};

class Trace {
 public:
  Trace() = default;
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  virtual ~Trace() = default;

  // The program's operations, at the clock they happen.
  virtual void cli(std::uint64_t clock) = 0;
  virtual void sti(std::uint64_t clock) = 0;
  virtual void in(std::uint64_t clock, std::uint16_t port, std::uint8_t value) = 0;
  virtual void out(std::uint64_t clock, std::uint16_t port, std::uint8_t value) = 0;
  virtual void bios(std::uint64_t clock, std::uint16_t offset, std::uint8_t value) = 0;
  virtual void getvec(std::uint64_t clock, std::uint8_t vector) = 0;
  virtual void setvec(std::uint64_t clock, std::uint8_t vector, bool own) = 0;
  // The CPU acknowledges IRQ line and enters the handler on its vector.
  virtual void irq(std::uint64_t clock, int line) = 0;
  // The pins at clock; first called for the machine's state at its
  // creation, at clock 0.
  virtual void pins(std::uint64_t clock, const Pins& pins) = 0;
  // The machine's time ends at clock: writes out everything. False when a
  // write failed, now or before.
  virtual bool finish(std::uint64_t clock) = 0;
};
