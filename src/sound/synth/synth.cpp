// Placeholder until the band-limited synthesis lands: point-samples the lines.
#include "sound/synth/synth.h"

struct Synth::State {
  std::uint32_t clock_hz;
  std::uint32_t rate;
  float speaker = 0.5f;
  float dac = -0.5f;
  std::uint64_t emitted = 0;
};

Synth::Synth(std::uint32_t clock_hz, std::uint32_t rate) : state_(new State{clock_hz, rate}) {}
Synth::~Synth() { delete state_; }

void Synth::speaker(std::uint64_t clock, bool high) {
  std::vector<std::int16_t> ignore;
  (void)clock;
  state_->speaker = high ? -0.5f : 0.5f;
}
void Synth::dac(std::uint64_t clock, std::uint8_t latch) {
  (void)clock;
  state_->dac = (static_cast<float>(latch) - 128.0f) / 256.0f;
}
std::uint64_t Synth::samples_for(std::uint64_t clock) const {
  return (clock * state_->rate + state_->clock_hz - 1) / state_->clock_hz;
}
void Synth::render(std::uint64_t clock, std::vector<std::int16_t>& out) {
  std::uint64_t n = clock * state_->rate / state_->clock_hz;
  for (; state_->emitted < n; ++state_->emitted)
    out.push_back(static_cast<std::int16_t>((state_->speaker + state_->dac) * 16000));
}
void Synth::finish(std::uint64_t clock, std::vector<std::int16_t>& out) {
  std::uint64_t n = samples_for(clock);
  for (; state_->emitted < n; ++state_->emitted)
    out.push_back(static_cast<std::int16_t>((state_->speaker + state_->dac) * 16000));
}
