// The machine's two analogue lines turned into audio: the band-limited
// synthesis (synth/synth.h) and a sink below it (sink.h), the file or the
// audio device. The emulated machine is the only caller, on the program's
// one thread.
//
// Shaped like blip_buf: the sound takes line changes, is told "time has
// reached clock C", and gives samples to its sink. Time is counted in timer
// input clocks since the machine was created; the clock rate (2,457,600 or
// 1,996,800 Hz) is fixed when the sound is opened and the output rate is
// the sink's. Calls come in nondecreasing clock order.
//
// The sound owns the render schedule: it renders once a chunk of machine
// time (RENDER_CHUNK_DIVISOR: a hundredth of a second), whatever the sink,
// and says when the next chunk is due, so that the machine tests one clock
// per halt and calls in only then.
//
// The machine's speaker (speaker_filter.h) shapes the speaker line alone:
// the printer port's DAC leaves the machine on a connector. With a band,
// each line has a synthesis of its own, the speaker's through the band,
// made when the line first moves (the first to move takes the one made
// with the sound; a beeper playback moves only the speaker, a printer
// playback only the DAC), and when both have one their samples are added,
// saturated. Without a band, one synthesis takes both lines.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sound/line_change.h"
#include "sound/sink.h"
#include "sound/speaker_filter.h"
#include "sound/synth/synth.h"

class Sound {
 public:
  // Render chunks a second of machine time.
  static constexpr std::uint32_t RENDER_CHUNK_DIVISOR = 100;

  // The synthesis at sink's rate, for a timer of clock_hz input clocks a
  // second. Throws what the synthesis throws (std::invalid_argument for a
  // rate or clock it cannot render, std::bad_alloc). The host chooses and
  // opens the sink.
  // speaker: the machine's speaker after the speaker line; empty, the
  // line itself.
  Sound(std::unique_ptr<Sink> sink, std::uint32_t clock_hz, const SpeakerBand& speaker = {});
  // Abandons the output unless finish() completed it.
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // Line changes in clock order, none before the clock of the last
  // advance(). false with error set when the synthesis could not take them
  // (no memory).
  bool apply(std::span<const LineChange> changes, std::string& error);
  // The machine has run up to clock and every change before it has been
  // applied. Renders and writes out the chunk when one is due (clock >=
  // next_render()); on the device that waits to keep pace with real time.
  // false with error set when the output failed.
  bool advance(std::uint64_t clock, std::string& error);
  // The clock at or after which advance() has work: a chunk after the last
  // render.
  std::uint64_t next_render() const { return next_render_; }
  // The machine's time ends at clock: renders the rest, then completes the
  // sink (a file complete and on the disk, the device played to its end). false with
  // error set when that failed; the output is then abandoned.
  bool finish(std::uint64_t clock, std::string& error);
  // The run failed: drops everything, leaves the target as it was.
  void abandon();

  std::uint32_t rate() const { return sink_->rate(); }

 private:
  // Runs call on the synthesis; an exception out of it (no memory) becomes
  // one error line.
  template <class Call>
  bool synthesise(std::string& error, Call call);
  bool write_out(std::string& error);
  // A synthesis for a line that has just moved: synth_ if no line has
  // taken it, else other_, starting at the samples rendered so far;
  // through the band for the speaker.
  Synth& claim(bool speaker);
  // The samples of other_ added to those of synth_ just rendered.
  void add_other(std::uint64_t clock, bool finish);

  std::unique_ptr<Sink> sink_;
  Synth synth_;                  // both lines without a band; with one, the first line to move
  SpeakerBand band_;             // the machine's speaker; empty, the line itself
  std::uint32_t clock_hz_;
  std::unique_ptr<Synth> other_;  // the second line to move, from its first change
  Synth* speaker_ = nullptr;     // the speaker's synthesis, once it has risen
  Synth* dac_ = nullptr;         // the DAC's, once it has moved
  std::uint64_t rendered_ = 0;   // samples rendered so far
  std::vector<std::int16_t> other_samples_;
  std::uint64_t chunk_;        // clocks per render chunk
  std::uint64_t next_render_;  // clock of the next chunk's end
  std::vector<std::int16_t> samples_;  // rendered, on their way to the sink
  bool ended_ = false;         // finished or abandoned
};
