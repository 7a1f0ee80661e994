// Playback control: one loaded wave, first sample to last, from IRQ 0.
#pragma once

#include <cstdint>

#include "wave/sample_buffer.h"

inline constexpr std::int16_t OUTPUT_BEEP = 0;
inline constexpr std::int16_t OUTPUT_PRINTER = 1;

// Plays samples[0 .. length-1] at frequency kHz on the printer port (output
// 1) or the beep speaker (any other value). Returns once the handler has
// cleared play_state.active and the vector, the interrupt masks and the beep
// tone are back. IRQ 0 is unmasked on return, with counter 0 still running
// at the sample period.
void play_wave(SampleBuffer samples, std::int32_t length, double frequency, std::int16_t output);
