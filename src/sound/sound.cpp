#include "sound/sound.h"

#include <exception>
#include <new>


namespace {

// The error line for an exception out of the synthesis or a sink: no memory
// is a resource failure like any other; anything else is a fault of ours.
std::string exception_line(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "error: out of memory\n";
  return std::string("error: internal error in the sound output: ") + e.what() + "\n";
}

}  // namespace

Sound::Sound(std::unique_ptr<Sink> sink, std::uint32_t clock_hz)
    : sink_(std::move(sink)),
      synth_(clock_hz, sink_->rate()),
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

bool Sound::apply(std::span<const LineChange> changes, std::string& error) {
  return synthesise(error, [&] { synth_.apply(changes); });
}

bool Sound::advance(std::uint64_t clock, std::string& error) {
  if (clock < next_render_) return true;
  next_render_ = clock + chunk_;
  return synthesise(error, [&] { synth_.render(clock, samples_); }) && write_out(error);
}

bool Sound::finish(std::uint64_t clock, std::string& error) {
  if (ended_) {
    error = "error: the sound output has already ended.\n";
    return false;
  }
  if (!synthesise(error, [&] { synth_.finish(clock, samples_); }) || !write_out(error)) {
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
  if (samples_.empty()) return true;
  const bool written = sink_->write(samples_, error);
  samples_.clear();
  return written;
}
