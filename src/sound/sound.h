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

// The buffer line changes are recorded into: its start, where the next
// change goes, and its end; and whether another thread reads it, so that
// the machine streams its changes past the cache (stream_changes in
// line_change.h) rather than store them as usual.
struct LineRecord {
  LineChange* begin = nullptr;
  LineChange* next = nullptr;
  LineChange* end = nullptr;
  bool streamed = false;
};

class Sound {
 public:
  // Opens the output. On failure returns null and sets error to one line
  // that starts "error: " and ends in a newline.
  static std::unique_ptr<Sound> open(const SoundSettings& settings, std::string& error);
  Sound() = default;
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;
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

  // The emulated machine records a change or two on every sample, so it
  // keeps the record's cursor among its own state and writes the changes
  // itself, without reaching through the sound: record_in moves the cursor,
  // as it stands, into record, which must outlive the sound. From then on
  // speaker() and dac() write there too, and the output's recorded() and
  // record_to() read and move it there.
  void record_in(LineRecord& record) {
    record = *record_;
    record_ = &record;
  }
  // For the writer of a moved record: its cursor is at the end (or no
  // buffer was given yet). The output takes the changes and gives room for
  // at least one more.
  void make_room() { record_full(); }

 protected:
  // Line changes are recorded into a buffer the output provides and reach
  // it in batches: a change per call through a virtual function would cost
  // more than the synthesis of its step. The output takes recorded() (in
  // order) whenever it renders, and at the latest when the buffer is full,
  // and gives a buffer for the next ones with record_to().
  std::span<const LineChange> recorded() const { return {record_->begin, record_->next}; }
  // For an output whose buffers are read by another thread, once, before
  // the machine takes the record: the machine then streams its changes into
  // them, and the output calls stream_fence() before it hands one over.
  // Streaming stores would be slow for a buffer read back at once on the
  // same thread, or written again and again, as the others are.
  void stream_record() { record_->streamed = true; }
  void record_to(std::span<LineChange> buffer) {
    record_->begin = record_->next = buffer.data();
    record_->end = buffer.data() + buffer.size();
  }
  // The buffer is full (or none was given yet): take recorded() and call
  // record_to() with room for at least one change.
  virtual void record_full() = 0;

 private:
  void record(LineChange change) {
    if (record_->next == record_->end) [[unlikely]]
      record_full();
    *record_->next++ = change;
  }
  LineRecord own_record_;
  LineRecord* record_ = &own_record_;
};
