// The record shared by play_wave and the timer interrupt handlers.
#pragma once

#include <cstdint>

#include "wave/sample_buffer.h"

struct PlayState {
  // 1 while samples remain. The foreground polls it while the handler
  // clears it, so every read goes to memory.
  volatile std::int16_t active;
  std::int32_t position;      // index of the next sample to output
  std::int32_t length;        // number of samples to play
  SampleBuffer samples;       // the samples being played
  std::uint16_t period;       // counter 0 reload: input clocks per sample
  std::uint16_t pulse_width;  // counter 1 count for the sample just output
};

// The one instance. play_wave writes it only while IRQ 0 is masked; while
// IRQ 0 is open the handler alone writes it.
extern PlayState play_state;
