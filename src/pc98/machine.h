// The emulated PC-9800 behind pc98.h: the 8253, the two 8259As, the system
// port and the printer latch, wired as on the machine, with the one port
// table, the interrupt vector table, the BIOS work-area byte, the CPU's
// interrupt flag and the machine's clock.
//
// Time is a uint64 count of 8253 input clocks since creation. The program's
// own code (the foreground and the handlers) takes no time: the clock moves
// only in halt(), which runs the devices up to the next interrupt that can be
// delivered and delivers it. A run is therefore deterministic.
//
// State at creation: counter 0 stopped in mode 3 with OUT high; counter 1 in
// mode 3 with the 2 kHz beep count (1229 at 2.4576 MHz, 998 at 1.9968 MHz),
// loaded at clock 0; system port INITIAL_SYSTEM_PORT (bit 3 set: beep off);
// printer latch 0x80 (the DAC at zero); master mask INITIAL_MASTER_MASK, slave mask
// INITIAL_SLAVE_MASK (IRQ 13 open); vector 0x08 holding the machine's own
// timer handler, which only sends end of interrupt; interrupt flag set. The
// sound, when there is one, starts from the same state: speaker line low,
// DAC at latch 0x80.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "pc98/pc98.h"
#include "pc98/pic8259.h"
#include "pc98/pit8253.h"
#include "pc98/port_map.h"
#include "pc98/printer_latch.h"
#include "pc98/system_port.h"
#include "trace/trace.h"
#include "sound/sound.h"

// What a host watches of a run as it goes, without changing it: called on
// the program's thread, from inside the machine's operations.
class MachineObserver {
 public:
  virtual ~MachineObserver() = default;
  // The sound has been advanced to clock, counter 0 dividing by period (1
  // to 65536): once a render chunk, a hundredth of a second of machine
  // time.
  virtual void time_passed(std::uint64_t clock, std::uint32_t period) = 0;
  // The program installed a handler on vector 0x08: own, the machine's own
  // (after a playback, the one it found there).
  virtual void timer_vector_set(bool own) = 0;
};

// What a host sees of the line changes the machine records: every one,
// once, in clock order, in the spans the machine hands on (to the sound,
// or, without one, to nobody), the last of them when finish() ends the
// machine's time. The same spans with sound or without, traced or not.
// Among them are the falls of counter 1's OUT while the speaker's gate is
// closed, at the level the speaker already has (recorded() says why).
class LineObserver {
 public:
  virtual ~LineObserver() = default;
  virtual void handed_over(std::span<const LineChange> changes) = 0;
};

struct MachineConfig {
  std::uint32_t clock_hz = 2457600;  // 2457600 or 1996800: sets bit 7 of 0000:0501
  std::unique_ptr<Sound> sound;      // null: no sound at all
  Trace* trace = nullptr;            // null: no trace; else it outlives the machine
  MachineObserver* observer = nullptr;  // null: nobody watches; else it outlives the machine
  LineObserver* lines = nullptr;     // null: nobody sees the changes; else it outlives the machine
};

class Machine {
 public:
  static constexpr std::uint8_t INITIAL_SYSTEM_PORT = 0xB8;
  static constexpr std::uint8_t INITIAL_MASTER_MASK = 0xBF;
  static constexpr std::uint8_t INITIAL_SLAVE_MASK = 0x8F;
  static constexpr std::uint8_t IRQ0 = 0x01;  // IR0's bit in the 8259A's registers

  // A clock other than the two is a MachineFault.
  explicit Machine(MachineConfig config);
  // Abandons the sound unless finish() completed it.
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // The CPU's operations, as pc98.h describes them. Host ports are decoded
  // by the one port table (port_map.h); a port, vector or BIOS offset the
  // player never uses is an internal error.
  //
  // The two of every sample, OUT and HLT, come in two forms: port_write
  // and halt write no trace, traced_port_write and traced_halt do, and the
  // caller (pc98.cpp) chooses once, by traced(), so that the per-sample
  // path tests nothing on the way (bench/play/README.md: the fast halt
  // does the work in about half the instructions of the general path). A
  // trace only observes: the sound of a traced run is the untraced run's,
  // which the end-to-end tests hold. The other operations trace themselves.
  std::uint8_t port_read(std::uint16_t port);
  // Catch up, then touch, with the catching up done where the clock moves:
  // only halt() and run_until() move it, and both run the devices to the
  // new clock; a register write never schedules an edge at or before its
  // own clock (the 8253's earliest is one clock later). So the devices are
  // always at now_, and an access has nothing to run first. The registers
  // a handler writes on every sample are written inline; those of the
  // set-up and the restore go out of line.
  [[gnu::always_inline]] void port_write(std::uint16_t port, std::uint8_t value) {
    const PortRegister r = decode_port(port);
    if (r.device == PortDevice::pit && r.offset == PIT_COUNTER1) {
      pit_.write(PIT_COUNTER1, value, now_, PitWiring{*this});
    } else if (r.device == PortDevice::pic_master && r.offset == PIC_COMMAND) {
      master_.write(PIC_COMMAND, value);
    } else if (r.device == PortDevice::printer_latch) {
      if (latch_.write(value)) [[likely]] record({now_, LineChange::dac, value});
    } else {
      setup_port_write(port, r, value);
    }
  }
  [[gnu::noinline]] void traced_port_write(std::uint16_t port, std::uint8_t value);
  void disable_interrupts();
  void enable_interrupts();
  InterruptHandler get_vector(std::uint8_t number);
  void set_vector(std::uint8_t number, InterruptHandler handler);
  std::uint8_t bios_byte(std::uint16_t offset);
  // HLT. The handlers reach the machine through pc98.h, so the machine that
  // halts must be the one pc98_use made current (or the one the host
  // switched on). A halt no interrupt can end (interrupts disabled, IRQ 0
  // masked, IRQ 0 in service, counter 0 with no rising edge to come) is a
  // MachineFault, as is a failure of the sound output.
  [[gnu::always_inline]] void halt() { deliver_interrupt(run_to_interrupt()); }
  [[gnu::noinline]] void traced_halt();
  // HLT the general way, with no trace: what halt() does in any state, the
  // reference the fast halt is held to (fuzz/fuzz_machine.cpp).
  void general_halt();

  // Whether the operations write a trace. Fixed from creation until finish().
  bool traced() const { return trace_ != nullptr; }

  // Runs the devices to clock (>= clock()) with the CPU taking no interrupt:
  // requests are latched by the 8259A, not delivered. For tests and tools.
  void run_until(std::uint64_t clock);

  // The end of the machine's time: completes the sound at clock() (a file
  // complete on the disk, the device played to its end). A failure is a
  // MachineFault, the sound abandoned. The trace is its owner's to finish,
  // at clock(). Later calls do nothing.
  void finish();
  // The run failed: the sound is dropped, its target left as it was.
  void abandon();

  // State, for tests.
  std::uint64_t clock() const { return now_; }
  std::uint32_t clock_hz() const { return clock_hz_; }
  bool interrupt_flag() const { return !(unusual_ & UNUSUAL_IF_CLEAR); }
  const Pit8253& pit() const { return pit_; }
  const Pic8259& master() const { return master_; }
  const Pic8259& slave() const { return slave_; }
  std::uint8_t system_port() const { return system_.read(); }
  std::uint8_t printer_latch() const { return latch_.value(); }
  // The speaker line: counter 1's OUT while system port bit 3 is 0, low
  // otherwise.
  bool speaker() const { return pit_.out(1) && system_.beep_connected(); }
  InterruptHandler timer_vector() const { return timer_vector_; }
  // The handler vector 0x08 holds at creation.
  static InterruptHandler own_timer_handler();
  // The line changes recorded since they last went to the sound, in clock
  // order, with the falls of counter 1's OUT while the speaker's gate is
  // closed among them, at the level the speaker already has. A machine
  // without sound drops them whenever RECORD_CHANGES have piled up, so a
  // shorter run keeps them all.
  std::span<const LineChange> recorded() const {
    return {changes_, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(RECORD_CHANGES) + free_place_)};
  }
  static constexpr std::size_t RECORD_CHANGES = 1024;

 private:
  // The 8253's OUT pins as the PC-9800 wires them: counter 0's to IR0 of the
  // master 8259A, whose rising edge requests IRQ 0; counter 1's to the
  // speaker, through the system port's gate.
  struct PitWiring {
    Machine& m;
    void operator()(int counter, std::uint64_t clock, bool level) const {
      if (counter == 0) {
        m.master_.set_input(0, level);
      } else if (!level || m.system_.beep_connected()) {
        // The 8253 reports only changes of OUT, and the speaker follows it
        // through the gate. A fall is recorded with the gate closed too:
        // the speaker is low then already, and the sound takes a record at
        // the present level as no change. So a fall costs no test.
        m.record({clock, LineChange::speaker, level});
      }
    }
  };
  // The registers port_write does not write inline: the masks, the system
  // port and the 8253 but counter 1.
  [[gnu::noinline]] void setup_port_write(std::uint16_t port, PortRegister r, std::uint8_t value);
  // A change of the speaker or the DAC, in clock order: the change stored
  // and the place moved on, counted up to 0 at the end of the buffer, so
  // that the increment's sign is the test of the end. When the buffer fills
  // its changes go to the sound (or, with none, are dropped) and it starts
  // again; they go at every advance too. The same work with sound or
  // without, so the per-sample path is the same.
  void record(LineChange change) {
    changes_[RECORD_CHANGES + free_place_] = change;
    if (++free_place_ >= 0) [[unlikely]] record_full();
  }
  [[gnu::noinline, gnu::cold]] void record_full();
  // Hands the recorded changes to the line observer and the sound, and
  // empties the buffer.
  void hand_over_changes();
  // The halt in two halves, the trace's line between them: the devices run
  // to the interrupt and the 8259A acknowledges it; then the CPU enters the
  // handler and, when it returns, the sound is advanced.
  //
  // The usual halt: interrupts enabled, counter 0 repeating its square wave
  // as programmed, and the master 8259A able to take IR0 (unmasked, not held
  // by a line in service) with no request of it latched, so that counter
  // 0's next rise is the interrupt. Of these only IR0's service changes
  // from one sample to the next (the acknowledge, the handler's end of
  // interrupt): the rest, unusual_, is one test. Then counter 1 runs to
  // that rise and counter 0 through it (the two counters drive separate
  // pins, so their order does not matter), and the CPU acknowledges the
  // request. Anything else takes the general way, out of line, which
  // acknowledges too. Returns the clock of the interrupt, the new clock().
  [[gnu::always_inline]] std::uint64_t run_to_interrupt() {
    std::uint64_t at;
    if (!unusual_ && !master_.held_by_service(0)) [[likely]] {
      at = now_ = pit_.cycle_rise(0);
      pit_.run_counter_until(1, at, PitWiring{*this});
      // Counter 0 falls and rises again. IR0, high while the counter
      // repeats, ends high as it began; the rise requests IRQ 0, which the
      // CPU acknowledges at once.
      pit_.run_cycle(0, [](int, std::uint64_t, bool) {});
      master_.pulse_acknowledged(0);
    } else {
      run_to_interrupt_generally();
      at = now_;
    }
    // After INTA the CPU pushes the flags, clears IF and enters the handler;
    // its IRET restores the flags.
    return at;
  }
  // at: the clock of the interrupt. The handler takes no time, so the
  // sound is due by that clock, held across the call.
  [[gnu::always_inline]] void deliver_interrupt(std::uint64_t at) {
    unusual_ |= UNUSUAL_IF_CLEAR;
    timer_vector_();
    unusual_ &= ~UNUSUAL_IF_CLEAR;
    if (at >= next_advance_) advance_sound();
  }
  [[gnu::noinline]] void run_to_interrupt_generally();
  // Runs the devices to clock, which moves the machine's clock there.
  void run_devices_to(std::uint64_t clock);
  // The pins as they stand, for the trace.
  Pins pins() const;
  void trace_pins() { trace_->pins(now_, pins()); }
  // unusual_'s IRQ 0 bit from the chips, after every operation that can
  // change what it is made of: the mask and the 8253's setup ports,
  // run_until and the general halt. The per-sample ones (counter 1's count,
  // the end of interrupt, the printer latch, the usual halt) leave its
  // parts as they are: fuzz/fuzz_machine.cpp holds the usual halt to the
  // general one.
  void update_unusual() {
    const bool usual = pit_.repeating_as_programmed(0) && !master_.masked(0) && !master_.requested(0);
    unusual_ = (unusual_ & UNUSUAL_IF_CLEAR) | (usual ? 0 : UNUSUAL_IRQ0);
  }
  void advance_sound();
  [[noreturn]] void unended_halt(const char* why);
  [[noreturn]] static void refuse_port_write(std::uint16_t port, std::uint8_t value);

  std::uint32_t clock_hz_;
  std::uint8_t bios_flags_;
  std::uint64_t now_ = 0;
  // What keeps a halt from the usual way but IR0's service, as bits that
  // are all clear in the usual case, so that the halt tests them at once:
  // the CPU's interrupt flag clear (CLI, or inside a handler), and counter 0
  // not repeating as programmed, IR0 masked or IR0 already requested.
  static constexpr std::uint8_t UNUSUAL_IF_CLEAR = 1;
  static constexpr std::uint8_t UNUSUAL_IRQ0 = 2;
  std::uint8_t unusual_ = UNUSUAL_IRQ0;
  bool finished_ = false;

  Pit8253 pit_;
  Pic8259 master_{INITIAL_MASTER_MASK, 0x01};  // IR0 = counter 0 OUT, high when stopped
  Pic8259 slave_{INITIAL_SLAVE_MASK};
  SystemPort system_{INITIAL_SYSTEM_PORT};
  PrinterLatch latch_;
  InterruptHandler timer_vector_;

  LineChange changes_[RECORD_CHANGES];
  // The next free entry of changes_, counted from its end: -RECORD_CHANGES
  // when it is empty, 0 when it is full.
  std::ptrdiff_t free_place_ = -static_cast<std::ptrdiff_t>(RECORD_CHANGES);
  std::unique_ptr<Sound> sound_;
  std::uint64_t next_advance_;  // the sound's next render, Pit8253::NEVER without sound
  Trace* trace_;
  MachineObserver* observer_;
  LineObserver* lines_;
};
