// The two timer interrupt handlers, one sample per IRQ 0. Installed on vector
// 0x08 by play_wave; each outputs play_state.samples[position] and advances,
// or clears play_state.active once position reaches length, and always ends
// with a non-specific end of interrupt.
#pragma once

#include <cstdint>

// Writes the sample byte to the printer data port, for a DAC there.
void printer_handler();

// Reloads counter 1 (mode 0, one-shot) with a count proportional to the
// sample, so the speaker line is low for that many clocks of each period.
void beep_handler();

// The count beep_handler writes for sample s at period: floor(s * period /
// 256) + 1, which rises with s for every period counter 0 can hold.
std::uint16_t beep_pulse_width(std::uint8_t s, std::uint16_t period);
