// The machine's two analogue lines, turned into audio on the device or in a
// file. The emulated machine is the only caller.
//
// Time is counted in timer input clocks since the machine was created; the
// clock rate (2,457,600 or 1,996,800 Hz) and the output rate are fixed when
// the sound is opened. Calls come in nondecreasing clock order.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "sound/line_change.h"

struct SoundSettings {
  enum class Target { device, file };
  Target target = Target::device;
  std::string device_name;   // device: empty for the default device
  std::string path;          // file: ends in .wav or .flac
  std::uint32_t rate = 48000;         // output samples per second
  std::uint32_t clock_hz = 2457600;   // timer input clocks per second
};

class Sound {
 public:
  // Opens the output. On failure returns null and sets error to one line
  // that starts "error: " and ends in a newline.
  static std::unique_ptr<Sound> open(const SoundSettings& settings, std::string& error);
  virtual ~Sound() = default;

  // The speaker line (counter 1's OUT gated by the system port) changed to
  // high or low at clock.
  void speaker(std::uint64_t clock, bool high) { record({clock, LineChange::speaker, high}); }
  // The printer latch, and so the DAC, took a new value at clock.
  void dac(std::uint64_t clock, std::uint8_t latch) { record({clock, LineChange::dac, latch}); }
  // The machine has run up to clock; nothing before it changes any more.
  // Renders what is complete (the file output hands it to its render
  // thread) and, on the device, waits to keep pace with real time. Returns
  // false with error set when the device failed; the file output reports
  // its failures from finish, so that the output does not depend on how
  // far its render thread lags.
  virtual bool advance(std::uint64_t clock, std::string& error) = 0;
  // The machine's time ends at clock: renders the rest, drains the device or
  // completes the file (renamed over its target only now). Returns false
  // with error set when that failed; the target is then left as it was.
  virtual bool finish(std::uint64_t clock, std::string& error) = 0;
  // The run failed: drop everything, remove any temporary file.
  virtual void abandon() = 0;

 protected:
  // Line changes are recorded into a buffer the output provides and reach
  // it in batches: a change per call through a virtual function would cost
  // more than the synthesis of its step. The output takes recorded() (in
  // order) whenever it renders, and at the latest when the buffer is full,
  // and gives a buffer for the next ones with record_to().
  std::span<const LineChange> recorded() const { return {record_begin_, record_next_}; }
  void record_to(std::span<LineChange> buffer) {
    record_begin_ = record_next_ = buffer.data();
    record_end_ = buffer.data() + buffer.size();
  }
  // The buffer is full (or none was given yet): take recorded() and call
  // record_to() with room for at least one change.
  virtual void record_full() = 0;

 private:
  void record(LineChange change) {
    if (record_next_ == record_end_) [[unlikely]]
      record_full();
    *record_next_++ = change;
  }
  LineChange* record_begin_ = nullptr;
  LineChange* record_next_ = nullptr;
  LineChange* record_end_ = nullptr;
};
