#include "platform/pic8259.h"

#include "platform/fault.h"

namespace {
constexpr std::uint8_t OCW2_EOI = 0x20;  // R SL EOI = 0 0 1: non-specific end of interrupt
}

int Pic8259::deliverable() const {
  const std::uint8_t open = irr_ & ~imr_ & 0xFF;
  for (int line = 0; line < 8; ++line) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << line);
    if (isr_ & bit) return -1;  // this line, and every lower-priority one, waits
    if (open & bit) return line;
  }
  return -1;
}

void Pic8259::write(int a0, std::uint8_t data) {
  if (a0) {
    imr_ = data;
    return;
  }
  if (data != OCW2_EOI)
    machine_fault("internal error: 8259A command %02x is not emulated (only the end of interrupt 20)", data);
  // Non-specific EOI: clears the highest-priority bit in service. With none
  // in service the chip does nothing.
  for (int line = 0; line < 8; ++line) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << line);
    if (isr_ & bit) {
      isr_ &= ~bit & 0xFF;
      return;
    }
  }
}

std::uint8_t Pic8259::read(int a0) const {
  if (!a0) machine_fault("internal error: reading the 8259A's IRR or ISR is not emulated");
  return imr_;
}
