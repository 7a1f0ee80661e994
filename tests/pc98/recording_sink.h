// A sink that keeps what the sound gives it, for tests of the machine and
// its sound: the samples, the calls in order, and a failure on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sound/sink.h"
#include "sound/sound.h"

struct SinkLog {
  std::vector<std::int16_t> samples;
  int writes = 0;
  bool finished = false;
  bool abandoned = false;
};

class RecordingSink : public Sink {
 public:
  // Calls go to log, which outlives the sink. The write numbered fail_at
  // (from 1) fails.
  explicit RecordingSink(SinkLog* log, int fail_at = 0) : log_(log), fail_at_(fail_at) {}
  std::uint32_t rate() const override { return 48000; }
  bool write(std::span<const std::int16_t> samples, std::string& error) override {
    if (++log_->writes == fail_at_) {
      error = "error: the test's sound output failed.\n";
      return false;
    }
    log_->samples.insert(log_->samples.end(), samples.begin(), samples.end());
    return true;
  }
  bool finish(std::string&) override {
    log_->finished = true;
    return true;
  }
  void abandon() override { log_->abandoned = true; }

 private:
  SinkLog* log_;
  int fail_at_;
};

inline std::unique_ptr<Sound> recording_sound(SinkLog* log, std::uint32_t clock_hz = 2457600, int fail_at = 0) {
  return std::make_unique<Sound>(std::make_unique<RecordingSink>(log, fail_at), clock_hz);
}

