/*
 * Picks the request to deliver, reads back the mask and faults on unemulated accesses.
 */
#include "pc98/pic8259.h"

#include "pc98/machine_fault.h"

int Pic8259::deliverable() const {
  // Ascending order is priority order: IRR 0x06, unmasked with ISR 0, gives 1.
  for (int line = 0; line < 8; ++line)
    if (requested(line) && can_take(line)) return line;
  return -1;
}

void Pic8259::refuse_command(std::uint8_t data) {
  machine_fault("internal error: 8259A command %02x is not emulated (only the end of interrupt 20)", data);
}

std::uint8_t Pic8259::read(int a0) const {
  if (!a0) machine_fault("internal error: reading the 8259A's IRR or ISR is not emulated");
  return imr_;
}
