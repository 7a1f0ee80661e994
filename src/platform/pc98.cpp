// The operations of pc98.h, forwarded to the emulated machine, which the
// first of them creates.
#include "platform/pc98.h"

#include "platform/machine.h"
#include "platform/pc98_machine.h"

namespace {
Machine* current = nullptr;

inline Machine& machine() {
  if (!current) [[unlikely]] current = Machine::create_from_environment();
  return *current;
}

// The first operation creates the machine. Out of line, so that a port
// write, the most frequent operation by far, has no call of its own to
// save its arguments across.
[[gnu::noinline]] void first_port_write(std::uint16_t port, std::uint8_t value) {
  machine().port_write(port, value);
}
}  // namespace

void pc98_use(Machine* m) { current = m; }
Machine* pc98_current() { return current; }

std::uint8_t port_read(std::uint16_t port) { return machine().port_read(port); }
void port_write(std::uint16_t port, std::uint8_t value) {
  if (!current) [[unlikely]] {
    first_port_write(port, value);
    return;
  }
  current->port_write(port, value);
}
void disable_interrupts() { machine().disable_interrupts(); }
void enable_interrupts() { machine().enable_interrupts(); }
InterruptHandler get_vector(std::uint8_t number) { return machine().get_vector(number); }
void set_vector(std::uint8_t number, InterruptHandler handler) { machine().set_vector(number, handler); }
std::uint8_t bios_byte(std::uint16_t offset) { return machine().bios_byte(offset); }
void wait_for_interrupt() { machine().halt(); }
