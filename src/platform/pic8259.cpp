/*
 * Picks the next request from the three registers and throws on the accesses that have no
 * emulation.
 */
#include "platform/pic8259.h"

#include "platform/machine_fault.h"

int Pic8259::deliverable() const {
  const std::uint8_t open = irr_ & ~imr_ & 0xFF;
  for (int line = 0; line < 8; ++line) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << line);
    if (isr_ & bit) return -1;  // this line, and every lower-priority one, waits
    if (open & bit) return line;
  }
  return -1;
}

void Pic8259::refuse_command(std::uint8_t data) {
  machine_fault("internal error: 8259A command %02x is not emulated (only the end of interrupt 20)", data);
}

std::uint8_t Pic8259::read(int a0) const {
  if (!a0) machine_fault("internal error: reading the 8259A's IRR or ISR is not emulated");
  return imr_;
}
