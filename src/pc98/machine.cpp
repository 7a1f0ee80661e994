#include "pc98/machine.h"

#include <algorithm>

#include "pc98/machine_fault.h"

namespace {
constexpr std::uint8_t BIOS_FLAG_CLOCK_1996 = 0x80;  // 0000:0501 bit 7
constexpr std::uint16_t BEEP_COUNT_2457 = 1229;      // about 2 kHz
constexpr std::uint16_t BEEP_COUNT_1996 = 998;

constexpr std::uint8_t PIT_CONTROL_COUNTER1_SQUARE = 0x76;

// The BIOS's timer handler as the program finds it on vector 0x08: it only
// acknowledges. Like the program's handlers it reaches the machine through
// pc98.h, as code on the CPU reaches the ports.
void bios_timer_handler() { port_write(PORT_PIC_MASTER_COMMAND, PIC_EOI); }
}  // namespace

InterruptHandler Machine::own_timer_handler() { return bios_timer_handler; }

Machine::Machine(MachineConfig config)
    : clock_hz_(config.clock_hz),
      bios_flags_(config.clock_hz == 1996800 ? BIOS_FLAG_CLOCK_1996 : 0x00),
      timer_vector_(bios_timer_handler),
      sound_(std::move(config.sound)),
      next_advance_(sound_ ? sound_->next_render() : Pit8253::NEVER),
      trace_(config.trace),
      observer_(config.observer),
      lines_(config.lines) {
  if (clock_hz_ != 2457600 && clock_hz_ != 1996800)
    machine_fault("internal error: the 8253 of a PC-9800 runs at 2457600 or 1996800 Hz, not %u", clock_hz_);
  // Counter 1 as the BIOS leaves it: the beep tone, gated off at the system
  // port. Counter 0 stays as the control word leaves it, stopped, OUT high.
  pit_.write(PIT_CONTROL, PIT_CONTROL_COUNTER1_SQUARE, 0, PitWiring{*this});
  const std::uint16_t beep = bios_flags_ & BIOS_FLAG_CLOCK_1996 ? BEEP_COUNT_1996 : BEEP_COUNT_2457;
  pit_.write(PIT_COUNTER1, beep & 0xFF, 0, PitWiring{*this});
  pit_.write(PIT_COUNTER1, beep >> 8, 0, PitWiring{*this});
  update_unusual();
  if (trace_) trace_pins();
}

Machine::~Machine() { abandon(); }

void Machine::abandon() {
  if (!finished_ && sound_) sound_->abandon();
  finished_ = true;
}

std::uint8_t Machine::port_read(std::uint16_t port) {
  const PortRegister r = decode_port(port);
  std::uint8_t value;
  switch (r.device) {
    case PortDevice::pic_master: value = master_.read(r.offset); break;
    case PortDevice::pic_slave: value = slave_.read(r.offset); break;
    case PortDevice::system_port: value = system_.read(); break;
    case PortDevice::printer_latch:
    case PortDevice::pit:
      machine_fault("internal error: reading port %04x is not emulated (the player only writes it)", port);
    default:
      machine_fault("internal error: port %04x is not emulated (read)", port);
  }
  if (trace_) [[unlikely]] trace_->in(now_, port, value);
  return value;
}

void Machine::setup_port_write(std::uint16_t port, PortRegister r, std::uint8_t value) {
  switch (r.device) {
    case PortDevice::pic_master: master_.write(r.offset, value); break;
    case PortDevice::pic_slave: slave_.write(r.offset, value); break;
    case PortDevice::system_port: {
      const bool before = speaker();
      system_.write(value);
      if (speaker() != before) record({now_, LineChange::speaker, !before});
      break;
    }
    case PortDevice::pit: pit_.write(r.offset, value, now_, PitWiring{*this}); break;
    default: refuse_port_write(port, value);
  }
  update_unusual();
}

void Machine::traced_port_write(std::uint16_t port, std::uint8_t value) {
  trace_->out(now_, port, value);
  port_write(port, value);
  trace_pins();
}

void Machine::refuse_port_write(std::uint16_t port, std::uint8_t value) {
  machine_fault("internal error: port %04x is not emulated (write %02x)", port, value);
}

void Machine::disable_interrupts() {
  unusual_ |= UNUSUAL_IF_CLEAR;
  if (trace_) [[unlikely]] {
    trace_->cli(now_);
    trace_pins();
  }
}

void Machine::enable_interrupts() {
  unusual_ &= ~UNUSUAL_IF_CLEAR;
  if (trace_) [[unlikely]] {
    trace_->sti(now_);
    trace_pins();
  }
}

InterruptHandler Machine::get_vector(std::uint8_t number) {
  if (number != VECTOR_TIMER)
    machine_fault("internal error: vector %02x is not emulated (only 08, IRQ 0)", number);
  if (trace_) [[unlikely]] trace_->getvec(now_, number);
  return timer_vector_;
}

void Machine::set_vector(std::uint8_t number, InterruptHandler handler) {
  if (number != VECTOR_TIMER)
    machine_fault("internal error: vector %02x is not emulated (only 08, IRQ 0)", number);
  if (!handler) machine_fault("internal error: a null handler installed on vector %02x", number);
  if (trace_) [[unlikely]] trace_->setvec(now_, number, handler == bios_timer_handler);
  timer_vector_ = handler;
  if (observer_) observer_->timer_vector_set(handler == bios_timer_handler);
}

std::uint8_t Machine::bios_byte(std::uint16_t offset) {
  if (offset != BIOS_SYSTEM_FLAGS)
    machine_fault("internal error: BIOS work-area byte %04x is not emulated (only 0501)", offset);
  if (trace_) [[unlikely]] trace_->bios(now_, offset, bios_flags_);
  return bios_flags_;
}

void Machine::unended_halt(const char* why) {
  machine_fault("the program halted %s, so no interrupt can ever end the halt", why);
}

void Machine::run_to_interrupt_generally() {
  if (!interrupt_flag()) unended_halt("with interrupts disabled");
  if (!master_.can_take(0)) {
    if (master_.imr() & IRQ0) unended_halt("with IRQ 0 masked at the 8259A");
    unended_halt("with IRQ 0 still in service (no end of interrupt was sent)");
  }
  // A request latched while it could not be taken is delivered at once;
  // otherwise the devices run to counter 0's next rising edge, which
  // requests it. IR0 is the master's highest priority and its only input
  // that moves, so the request the chip then passes on is IR0's.
  if (master_.deliverable() != 0) {
    const std::uint64_t rise = pit_.next_rise(0);
    if (rise == Pit8253::NEVER) unended_halt("with 8253 counter 0 stopped");
    run_devices_to(rise);
  }
  master_.acknowledge(master_.deliverable());
  update_unusual();
}

void Machine::run_devices_to(std::uint64_t clock) {
  if (trace_) {
    // From one timer edge to the next, so that the trace sees each pin
    // change at its own clock: the 8253 reports one counter's edges before
    // the other's.
    for (;;) {
      const std::uint64_t edge = std::min(pit_.next_edge(0), pit_.next_edge(1));
      if (edge > clock) break;
      now_ = edge;
      pit_.run_until(edge, PitWiring{*this});
      trace_pins();
    }
  }
  now_ = clock;
  pit_.run_until(clock, PitWiring{*this});
}

Pins Machine::pins() const {
  Pins p;
  p.out0 = pit_.out(0);
  p.out1 = pit_.out(1);
  p.beep_off = !system_.beep_connected();
  p.speaker = speaker();
  p.ir0 = master_.input(0);
  p.irr0 = master_.irr() & IRQ0;
  p.isr0 = master_.isr() & IRQ0;
  p.imr0 = master_.imr() & IRQ0;
  p.interrupt_flag = interrupt_flag();
  p.printer = latch_.value();
  return p;
}

void Machine::traced_halt() {
  // The general way, which the trace can follow edge by edge; it leaves the
  // machine as the usual halt does.
  run_to_interrupt_generally();
  trace_->irq(now_, 0);
  trace_pins();
  deliver_interrupt(now_);
  trace_pins();
}

void Machine::general_halt() {
  run_to_interrupt_generally();
  deliver_interrupt(now_);
}

void Machine::run_until(std::uint64_t clock) {
  if (clock < now_) machine_fault("internal error: run_until(%llu) before the clock %llu",
                                  static_cast<unsigned long long>(clock), static_cast<unsigned long long>(now_));
  run_devices_to(clock);
  update_unusual();
  if (sound_) advance_sound();
}

void Machine::record_full() { hand_over_changes(); }

void Machine::hand_over_changes() {
  if (lines_) lines_->handed_over(recorded());
  if (sound_) {
    std::string error;
    if (!sound_->apply(recorded(), error)) machine_fail(error);
  }
  free_place_ = -static_cast<std::ptrdiff_t>(RECORD_CHANGES);
}

void Machine::advance_sound() {
  hand_over_changes();
  std::string error;
  if (!sound_->advance(now_, error)) machine_fail(error);
  next_advance_ = sound_->next_render();
  if (observer_) observer_->time_passed(now_, pit_.count_register(0) ? pit_.count_register(0) : 65536u);
}

void Machine::finish() {
  if (finished_) return;
  finished_ = true;
  if (lines_) lines_->handed_over(recorded());
  if (!sound_) return;
  std::string error;
  if (!sound_->apply(recorded(), error) || !sound_->finish(now_, error)) {
    sound_->abandon();
    machine_fail(error);
  }
  free_place_ = -static_cast<std::ptrdiff_t>(RECORD_CHANGES);
}
