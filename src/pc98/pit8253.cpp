/*
 * Decides which control words the chip takes and ends the program on the rest. write_control calls
 * accept_control before touching a counter, then indexes counters_ with the result and treats
 * every mode other than 3 as mode 0, so both rely on these checks.
 */
#include "pc98/pit8253.h"

#include "pc98/machine_fault.h"

namespace {
// Control word fields (SC1 SC0 RW1 RW0 M2 M1 M0 BCD).
constexpr int control_counter(std::uint8_t cw) { return cw >> 6; }
constexpr int control_access(std::uint8_t cw) { return (cw >> 4) & 3; }
constexpr int control_mode(std::uint8_t cw) { return (cw >> 1) & 7; }
constexpr bool control_bcd(std::uint8_t cw) { return cw & 1; }

constexpr int ACCESS_LATCH = 0;
constexpr int ACCESS_LSB_MSB = 3;
}  // namespace

// For example 0x76 is 01 11 011 0: counter 1, low then high byte, mode 3, binary, so it returns 1.
int Pit8253::accept_control(std::uint8_t data) {
  const int index = control_counter(data);
  if (index >= COUNTERS)
    machine_fault("internal error: 8253 control word %02x selects counter %d, which is not emulated", data,
                  index);
  // Comes before the one-byte test, which would also catch access 0 and report it wrongly.
  if (control_access(data) == ACCESS_LATCH)
    machine_fault("internal error: 8253 control word %02x is a counter latch command, which is not emulated",
                  data);
  if (control_access(data) != ACCESS_LSB_MSB)
    machine_fault("internal error: 8253 control word %02x asks for one-byte access, which is not emulated",
                  data);
  const int mode = control_mode(data);
  // Mode 7, an alias of 3 on the chip, is refused too: write_control would take it for mode 0.
  if (mode != 0 && mode != 3)
    machine_fault("internal error: 8253 control word %02x asks for mode %d, which is not emulated", data,
                  mode);
  if (control_bcd(data))
    machine_fault("internal error: 8253 control word %02x asks for BCD counting, which is not emulated", data);
  return index;
}

void Pit8253::refuse_counter2(std::uint8_t data) {
  machine_fault("internal error: 8253 counter 2 is not wired in this machine (write %02x)", data);
}

void Pit8253::refuse_mode3_count_of_one(int index) {
  machine_fault("internal error: 8253 counter %d: a count of 1 in mode 3 is not emulated", index);
}
