// A Sound that records what the machine tells it, for tests of the glue.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sound/sound.h"

struct SoundEvent {
  enum Kind { speaker, dac, advance, finish } kind;
  std::uint64_t clock;
  int value;  // speaker: 0 or 1; dac: the latch; otherwise 0
  bool operator==(const SoundEvent&) const = default;
};

class RecordingSound : public Sound {
 public:
  // Events go to log, which outlives the sound. advance fails once the clock
  // reaches fail_at.
  explicit RecordingSound(std::vector<SoundEvent>* log, std::uint64_t fail_at = UINT64_MAX)
      : log_(log), fail_at_(fail_at) {}
  void speaker(std::uint64_t clock, bool high) override { log_->push_back({SoundEvent::speaker, clock, high}); }
  void dac(std::uint64_t clock, std::uint8_t latch) override { log_->push_back({SoundEvent::dac, clock, latch}); }
  bool advance(std::uint64_t clock, std::string& error) override {
    log_->push_back({SoundEvent::advance, clock, 0});
    if (clock < fail_at_) return true;
    error = "error: the test's sound output failed.\n";
    return false;
  }
  bool finish(std::uint64_t clock, std::string&) override {
    log_->push_back({SoundEvent::finish, clock, 0});
    return true;
  }
  // Said on stderr, so that a death test can see that it came before the
  // message.
  void abandon() override { std::fputs("sound abandoned\n", stderr); }

 private:
  std::vector<SoundEvent>* log_;
  std::uint64_t fail_at_;
};
