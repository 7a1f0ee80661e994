// The machine's pins as a Value Change Dump (IEEE 1364, the format of
// Verilog's $dumpvars), which GTKWave, PulseView and sigrok and every
// logic-analyser tool open.
//
// Signals, in a scope per device of the module pc98:
//   pit.out0, pit.out1       8253 OUT pins (counter 0 the sample clock,
//                            counter 1 the beeper's pulse for each sample)
//   sysport.beep_off         system port bit 3 (1: the beeper cut off)
//   speaker                  the speaker line, as the sound hears it
//   pic.ir0                  master 8259A IR0 (wired to counter 0's OUT)
//   pic.irr0, pic.isr0, pic.imr0   IR0's request, in service and mask bits
//   cpu.if                   the interrupt flag
//   cpu.inta                 a pulse of one input clock at each interrupt
//                            the CPU takes
//   printer.data[7:0]        the printer port's latch, the DAC: a signal a
//                            bit (data [7] ... data [0]), which GTKWave
//                            shows as the vector
//
// Time: $timescale 1 ns, each time the machine's integer clock converted on
// its own, round(clock * 10^9 / clock_hz), never accumulated, so it cannot
// drift; the header's $comment gives the clock rate and this mapping. At
// time 0 every signal's value ($dumpvars), then only changes, in time
// order, all the changes at one clock in one time block. What a pin does
// and undoes within one clock is not seen: the program's handlers take no
// time, so an interrupt that is requested, taken and ended at one clock
// shows only as its inta pulse. The dump ends with the time at which the
// machine's time ends.
#pragma once

#include <cstdint>
#include <string>

#include "trace/record_writer.h"
#include "trace/trace.h"

class VcdTrace final : public Trace {
 public:
  // Writes to stream, which must outlive the trace. date is the header's
  // $date text (the host's clock, or SOURCE_DATE_EPOCH for a reproducible
  // dump), version its $version.
  VcdTrace(ByteStream& stream, std::uint32_t clock_hz, const std::string& date, const std::string& version);
  ~VcdTrace() override { writer_.flush(); }

  // The operations show only through the pins, but for irq: the inta pulse.
  void cli(std::uint64_t) override {}
  void sti(std::uint64_t) override {}
  void in(std::uint64_t, std::uint16_t, std::uint8_t) override {}
  void out(std::uint64_t, std::uint16_t, std::uint8_t) override {}
  void bios(std::uint64_t, std::uint16_t, std::uint8_t) override {}
  void getvec(std::uint64_t, std::uint8_t) override {}
  void setvec(std::uint64_t, std::uint8_t, bool) override {}
  void irq(std::uint64_t clock, int line) override;
  void pins(std::uint64_t clock, const Pins& pins) override;
  bool finish(std::uint64_t clock) override;

  // Every signal's level, a bit each in the dump's order.
  using Levels = std::uint32_t;

 private:
  // Moves the block being gathered on to clock, writing out the one before
  // it (and the end of an inta pulse in between).
  void advance_to(std::uint64_t clock);
  void write_block(std::uint64_t clock, Levels levels);
  void write_header(const std::string& date, const std::string& version);
  void write_changes(Levels levels, bool all);
  void put_time(std::uint64_t clock);

  RecordWriter writer_;
  const std::uint32_t clock_hz_;
  bool started_ = false;      // the values at time 0 are written
  Levels written_ = 0;        // the levels the dump holds so far
  Levels block_ = 0;          // the levels at block_clock_, not yet written
  std::uint64_t block_clock_ = 0;
  std::uint64_t time_written_ = 0;  // the clock of the last time line: "#0" to begin with
  std::uint64_t inta_ends_ = 0;  // the clock inta falls, while inta_pending_
  bool inta_pending_ = false;
};
