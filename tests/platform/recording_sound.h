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
  // reaches fail_at. streamed: the machine streams its changes into the
  // record, as it does for the file output.
  explicit RecordingSound(std::vector<SoundEvent>* log, std::uint64_t fail_at = UINT64_MAX, bool streamed = false)
      : log_(log), fail_at_(fail_at) {
    if (streamed) stream_record();
  }
  bool advance(std::uint64_t clock, std::string& error) override {
    take_changes();
    log_->push_back({SoundEvent::advance, clock, 0});
    if (clock < fail_at_) return true;
    error = "error: the test's sound output failed.\n";
    return false;
  }
  bool finish(std::uint64_t clock, std::string&) override {
    take_changes();
    log_->push_back({SoundEvent::finish, clock, 0});
    return true;
  }
  // Said on stderr, so that a death test can see that it came before the
  // message.
  void abandon() override { std::fputs("sound abandoned\n", stderr); }

 private:
  void record_full() override { take_changes(); }
  void take_changes() {
    for (const LineChange& c : recorded())
      log_->push_back({c.line() == LineChange::speaker ? SoundEvent::speaker : SoundEvent::dac, c.clock(), c.level()});
    record_to(record_);
  }

  LineChange record_[16];

  std::vector<SoundEvent>* log_;
  std::uint64_t fail_at_;
};
