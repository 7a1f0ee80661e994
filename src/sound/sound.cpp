#include "sound/sound.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>


namespace {

// The error line for an exception out of the synthesis or a sink: no memory
// is a resource failure like any other; anything else is a fault of ours.
std::string exception_line(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "error: out of memory\n";
  return std::string("error: internal error in the sound output: ") + e.what() + "\n";
}

}  // namespace

Sound::Sound(std::unique_ptr<Sink> sink, std::uint32_t clock_hz, const SpeakerBand& speaker)
    : sink_(std::move(sink)),
      synth_(clock_hz, sink_->rate()),
      band_(speaker),
      clock_hz_(clock_hz),
      chunk_(clock_hz / RENDER_CHUNK_DIVISOR ? clock_hz / RENDER_CHUNK_DIVISOR : 1),
      next_render_(chunk_) {
  // A chunk's samples, with room for the synthesis's rounding.
  samples_.reserve(sink_->rate() / RENDER_CHUNK_DIVISOR + 16);
}

Sound::~Sound() { abandon(); }

template <class Call>
bool Sound::synthesise(std::string& error, Call call) {
  try {
    call();
    return true;
  } catch (const std::exception& e) {
    error = exception_line(e);
    return false;
  }
}

Synth& Sound::claim(bool speaker) {
  Synth* synth = &synth_;
  if (speaker_ == &synth_ || dac_ == &synth_) {
    other_ = std::make_unique<Synth>(clock_hz_, sink_->rate());
    other_->start_at(rendered_);
    synth = other_.get();
  }
  // Nothing has moved in it yet: the band starts at rest, as if it had
  // been there from clock 0.
  if (speaker) synth->pass_through(band_);
  return *synth;
}

bool Sound::apply(std::span<const LineChange> changes, std::string& error) {
  if (band_.empty()) return synthesise(error, [&] { synth_.apply(changes); });
  // A beeper playback's batch moves the speaker alone, a printer
  // playback's the DAC alone, with the speaker's records at the level it
  // has (the speaker is low from clock 0, and until its first rise it has
  // no synthesis: its records go to the DAC's as the repeats they are).
  // Or-ed over the batch, a record's line bit says whether the DAC moves,
  // its level's low bit above a clear line bit whether the speaker rises:
  // no test a record.
  if (speaker_ == &synth_) {
    std::uint64_t lines = 0;
    for (const LineChange& c : changes) lines |= c.bits();
    if (!(lines >> LineChange::CLOCK_BITS & 1)) return synthesise(error, [&] { synth_.apply(changes); });
  } else if (dac_ == &synth_ && !speaker_) {
    std::uint64_t rises = 0;
    for (const LineChange& c : changes) rises |= c.bits() >> 1 & ~c.bits();
    if (!(rises >> LineChange::CLOCK_BITS & 1)) return synthesise(error, [&] { synth_.apply(changes); });
  }
  // Each run of one line's changes to its synthesis.
  return synthesise(error, [&] {
    const LineChange* c = changes.data();
    const LineChange* const end = c + changes.size();
    while (c != end) {
      const LineChange::Line line = c->line();
      const LineChange* run = c;
      bool run_rises = false;
      for (; c != end && c->line() == line; ++c) run_rises |= c->level() != 0;
      if (line == LineChange::speaker) {
        if (!speaker_ && !run_rises) continue;
        if (!speaker_) speaker_ = &claim(true);
        speaker_->apply({run, c});
      } else {
        if (!dac_) dac_ = &claim(false);
        dac_->apply({run, c});
      }
    }
  });
}

void Sound::add_other(std::uint64_t clock, bool finish) {
  if (!other_) return;
  other_samples_.clear();
  if (finish)
    other_->finish(clock, other_samples_);
  else
    other_->render(clock, other_samples_);
  // Both syntheses have output the same samples before this chunk, and
  // render the same ones in it.
  if (other_samples_.size() != samples_.size())
    throw std::logic_error("Sound: the two lines' samples differ in count");
  for (std::size_t i = 0; i < samples_.size(); ++i)
    samples_[i] = static_cast<std::int16_t>(std::clamp(samples_[i] + other_samples_[i], INT16_MIN, INT16_MAX));
}

bool Sound::advance(std::uint64_t clock, std::string& error) {
  if (clock < next_render_) return true;
  next_render_ = clock + chunk_;
  return synthesise(error, [&] {
    synth_.render(clock, samples_);
    add_other(clock, false);
  }) && write_out(error);
}

bool Sound::finish(std::uint64_t clock, std::string& error) {
  if (ended_) {
    error = "error: the sound output has already ended.\n";
    return false;
  }
  if (!synthesise(error, [&] {
        synth_.finish(clock, samples_);
        add_other(clock, true);
      }) ||
      !write_out(error)) {
    abandon();
    return false;
  }
  ended_ = true;
  return sink_->finish(error);
}

void Sound::abandon() {
  if (ended_) return;
  ended_ = true;
  sink_->abandon();
}

bool Sound::write_out(std::string& error) {
  rendered_ += samples_.size();
  if (samples_.empty()) return true;
  const bool written = sink_->write(samples_, error);
  samples_.clear();
  return written;
}
