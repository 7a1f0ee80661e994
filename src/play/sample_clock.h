// The sample clock: timer input clock, sample period, beep tone.
#pragma once

#include <cstdint>

// The 8253's input clock in kHz, from the BIOS system flags byte (0000:0501):
// 1996.8 when bit 7 is set, else 2457.6.
double timer_clock_khz(std::uint8_t flag_byte);

// Counter 0's reload value for a sampling frequency: clock / frequency,
// rounded to the nearest count (halves up) in extended precision, low 16
// bits. Both arguments in kHz. A quotient that is not finite gives 0.
std::uint16_t period_for(double frequency_khz, double clock_khz);

// Counter 1's count for the machine's own beep tone of about 2 kHz:
// 998 when bit 7 of the flags byte is set, else 1229.
std::uint16_t beep_restore_count(std::uint8_t flag_byte);
