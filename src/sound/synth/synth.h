// Band-limited synthesis of the machine's two analogue lines.
//
// Input: level changes at exact timer input clocks. Output: signed 16-bit
// mono samples at the output rate, band-limited, DC-blocked, saturated.
// Output sample n stands for the instant n / rate seconds after clock 0.
#pragma once

#include <cstdint>
#include <vector>

class Synth {
 public:
  // clock_hz: timer input clocks per second; rate: output samples per second.
  Synth(std::uint32_t clock_hz, std::uint32_t rate);
  ~Synth();
  Synth(const Synth&) = delete;
  Synth& operator=(const Synth&) = delete;

  // The speaker line changed to high or low at clock. Clocks never go back.
  void speaker(std::uint64_t clock, bool high);
  // The printer latch took a new value at clock.
  void dac(std::uint64_t clock, std::uint8_t latch);

  // Appends to out every output sample that no change at or after clock can
  // alter any more. Calling it at other clocks in between gives the same
  // samples in total.
  void render(std::uint64_t clock, std::vector<std::int16_t>& out);
  // The machine's time ends at clock: appends the remaining samples, so that
  // the whole output holds samples_for(clock) samples.
  void finish(std::uint64_t clock, std::vector<std::int16_t>& out);
  // Output samples that cover clocks [0, clock).
  std::uint64_t samples_for(std::uint64_t clock) const;

 private:
  struct State;
  State* state_;
};
