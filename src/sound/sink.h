// Where the sound's samples go: the one seam below the synthesis.
//
// A sink takes signed 16-bit mono samples at its rate, in order, on the
// program's one thread. Each host has its own: a file or the audio device
// on Linux (src/hosts/linux/), memory in a web page; any other destination is one
// more implementation of these four calls and nothing else.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class Sink {
 public:
  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  // Abandons what finish() has not completed.
  virtual ~Sink() = default;

  // Samples per second; fixed once the sink is open. The synthesis renders
  // at this rate (a device may give another than the one asked for).
  virtual std::uint32_t rate() const = 0;
  // The next samples. May wait (a device keeping pace with real time).
  // false, with error set to one line "error: ...\n", when the output has
  // failed; nothing more is written then but abandon().
  virtual bool write(std::span<const std::int16_t> samples, std::string& error) = 0;
  // The last sample has been written: completes the output (a file takes
  // its target's name, a device plays to its end). false, with error set,
  // when that failed; the sink has then abandoned its output.
  virtual bool finish(std::string& error) = 0;
  // The run failed or ended early: drops everything, leaves no partial
  // output (an existing file under the target's name stays as it was).
  // Safe at any time and more than once.
  virtual void abandon() = 0;
};
