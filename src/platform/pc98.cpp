// Placeholder until the emulated machine lands.
#include "platform/pc98.h"

#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void missing() {
  std::fputs("error: the emulated PC-9800 is not built yet.\n", stderr);
  std::exit(1);
}
}  // namespace

std::uint8_t port_read(std::uint16_t) { missing(); }
void port_write(std::uint16_t, std::uint8_t) { missing(); }
void disable_interrupts() { missing(); }
void enable_interrupts() { missing(); }
InterruptHandler get_vector(std::uint8_t) { missing(); }
void set_vector(std::uint8_t, InterruptHandler) { missing(); }
std::uint8_t bios_byte(std::uint16_t) { missing(); }
void wait_for_interrupt() { missing(); }
