#include "play/handlers.h"

#include "pc98/pc98.h"
#include "play/play_state.h"

// The product is taken in 32 bits. With a 16-bit product the width is bits
// 8-15 of s * period, which equals the formula for periods up to 257 but
// wraps above (frequencies below about 9.5 kHz), where the width would fall
// back to 1 in the middle of the sample range.
std::uint16_t beep_pulse_width(std::uint8_t s, std::uint16_t period) {
  return static_cast<std::uint16_t>(((std::uint32_t{s} * period) >> 8) + 1);
}

// Both handlers run once per sample. flatten changes only how they compile:
// with link-time optimisation each port write is inlined into the handler
// and decoded at compile time, as the OUT instructions of the real handler
// name their ports; without it, it is ignored.
[[gnu::flatten]] void printer_handler() {
  PlayState& st = play_state;
  if (st.position < st.length) {
    port_write(PORT_PRINTER_DATA, st.samples[st.position]);
    st.position += 1;
  } else {
    st.active = 0;
  }
  port_write(PORT_PIC_MASTER_COMMAND, PIC_EOI);
}

[[gnu::flatten]] void beep_handler() {
  PlayState& st = play_state;
  if (st.position < st.length) {
    st.pulse_width = beep_pulse_width(st.samples[st.position], st.period);
    st.position += 1;
    // Mode 0: the low byte stops the count and drives OUT low, the high byte
    // starts the new count; OUT rises when it runs out.
    port_write(PORT_PIT_COUNTER1, static_cast<std::uint8_t>(st.pulse_width & 0xFF));
    port_write(PORT_PIT_COUNTER1, static_cast<std::uint8_t>(st.pulse_width >> 8));
  } else {
    st.active = 0;
  }
  port_write(PORT_PIC_MASTER_COMMAND, PIC_EOI);
}
