// The operations of pc98.h, forwarded to the emulated machine, which the
// first of them has the host switch on.
#include "pc98/pc98.h"

#include "dos/host.h"
#include "pc98/machine.h"
#include "pc98/pc98_machine.h"

namespace {
Machine* current = nullptr;
// The current machine while it writes no trace, else null. The two
// operations of every sample, the handler's port writes and the wait loop's
// halt, test this one pointer on their way in and then go straight to the
// devices; everything else (no machine yet, a trace) takes the way through
// current. A machine never gains a trace, so the choice is made once, when
// the machine becomes current.
Machine* untraced = nullptr;

void use(Machine* m) {
  current = m;
  untraced = m && !m->traced() ? m : nullptr;
}

// The first operation has the host switch the machine on. Out of line, and
// so is the way through current, so that the per-sample operations have no
// call of their own to save their arguments across.
[[gnu::noinline]] Machine& create() {
  use(&host().switch_on());
  return *current;
}

inline Machine& machine() {
  if (!current) [[unlikely]] return create();
  return *current;
}

[[gnu::noinline]] void port_write_through_current(std::uint16_t port, std::uint8_t value) {
  Machine& m = machine();
  if (m.traced()) {
    m.traced_port_write(port, value);
  } else {
    m.port_write(port, value);
  }
}

[[gnu::noinline]] void halt_through_current() {
  Machine& m = machine();
  if (m.traced()) {
    m.traced_halt();
  } else {
    m.halt();
  }
}
}  // namespace

void pc98_use(Machine* m) { use(m); }
Machine* pc98_current() { return current; }

std::uint8_t port_read(std::uint16_t port) { return machine().port_read(port); }
void port_write(std::uint16_t port, std::uint8_t value) {
  if (Machine* m = untraced) [[likely]] {
    m->port_write(port, value);
    return;
  }
  port_write_through_current(port, value);
}
void disable_interrupts() { machine().disable_interrupts(); }
void enable_interrupts() { machine().enable_interrupts(); }
InterruptHandler get_vector(std::uint8_t number) { return machine().get_vector(number); }
void set_vector(std::uint8_t number, InterruptHandler handler) { machine().set_vector(number, handler); }
std::uint8_t bios_byte(std::uint16_t offset) { return machine().bios_byte(offset); }
void wait_for_interrupt() {
  if (Machine* m = untraced) [[likely]] {
    m->halt();
    return;
  }
  halt_through_current();
}
