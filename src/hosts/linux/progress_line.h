// The time played, shown on the player's open "Playing wave ... " line
// while a wave plays on the audio device and standard output is a
// terminal: "Playing wave ... 0:12 / 0:47", rewritten as each second of
// machine time passes (the device keeps the machine within about half a
// second of what is heard) and erased, backspaces and spaces, when the
// playback ends, so that the line the player finishes is the one it began.
//
// It watches the machine (MachineObserver): the time passed, and the
// machine's own handler going back on the timer vector, which ends the
// playback.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "pc98/machine.h"

class ProgressLine final : public MachineObserver {
 public:
  // Writes to out, which the caller has found to be a terminal, of a wave
  // of samples samples on a timer of clock_hz.
  ProgressLine(std::FILE* out, std::uint32_t clock_hz, std::int32_t samples)
      : out_(out), clock_hz_(clock_hz), samples_(samples) {}

  // The machine is at clock, its sample clock's period period clocks (a
  // wave of N samples lasts (N + 1) periods): rewrites the figures when the
  // second played has changed. The time played and the length are both
  // rounded to the nearest second, so that the last time shown is the
  // length.
  void show(std::uint64_t clock, std::uint32_t period);
  // Takes the figures away again; nothing is shown after this.
  void erase();

  void time_passed(std::uint64_t clock, std::uint32_t period) override { show(clock, period); }
  void timer_vector_set(bool own) override {
    if (own) erase();
  }

 private:
  std::uint64_t seconds(std::uint64_t clocks) const;
  std::string figures(std::uint64_t played, std::uint64_t length) const;

  std::FILE* out_;
  std::uint32_t clock_hz_;
  std::int32_t samples_;
  std::uint64_t shown_second_ = UINT64_MAX;
  std::size_t shown_ = 0;  // characters on the line after the player's text
  bool ended_ = false;
};
