// What the sound tests share: a deterministic stream of line changes shaped
// like a playback, forked children for what changes process-wide state, and
// reading audio files back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hosts/linux/sound_output.h"
#include "sound/sound.h"
#include "sound/synth/synth.h"

// One sample period of a playback on both lines at once: at the period's
// start the speaker falls (counter 1 reloaded in mode 0) and the DAC takes a
// new byte; the speaker rises again a pseudo-random width later, inside the
// period. Synth and ChangeList both take it.
template <class Lines>
void emit_period(Lines& lines, std::uint64_t k, std::uint32_t period) {
  std::uint32_t h = static_cast<std::uint32_t>(k) * 2654435761u;
  h ^= h >> 15;
  const std::uint64_t start = k * period;
  const std::uint8_t byte = static_cast<std::uint8_t>(h >> 8);
  lines.speaker(start, false);
  lines.dac(start, byte);
  lines.speaker(start + 1 + (h >> 20) % (period - 1), true);
}

// Line changes gathered for Sound::apply, as the machine gathers them.
struct ChangeList {
  std::vector<LineChange> changes;
  void speaker(std::uint64_t clock, bool high) { changes.emplace_back(clock, LineChange::speaker, high); }
  void dac(std::uint64_t clock, std::uint8_t latch) { changes.emplace_back(clock, LineChange::dac, latch); }
};

// Applies one period's changes to sound.
bool apply_period(Sound& sound, std::uint64_t k, std::uint32_t period, std::string& error);

// A playback of periods sample periods as the machine would drive the
// sound: every period's changes, then an advance to the next period's start.
// Returns the last advance's result; error holds the message when false.
bool play_periods(Sound& sound, std::uint64_t periods, std::uint32_t period, std::string& error);

// The clock at which such a playback ends: one period after its last sample.
inline std::uint64_t end_clock(std::uint64_t periods, std::uint32_t period) { return (periods + 1) * period; }

// What the synthesis itself gives for the same playback at rate, rendered
// at the chunk ends the outputs use. A synthesis that keeps its contract
// gives the same samples for any chunking; rendering at the same points
// keeps the comparison exact even for one that only approximates it.
std::vector<std::int16_t> synth_reference(std::uint64_t periods, std::uint32_t period, std::uint32_t clock_hz,
                                          std::uint32_t rate);

MachineSettings file_settings(const std::string& path, std::uint32_t rate = 48000, std::uint32_t clock_hz = 2457600);

struct AudioFile {
  bool ok = false;
  int format = 0;  // libsndfile's format word
  int rate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;
};
AudioFile read_audio(const std::string& path);

// The names in a folder, sorted, without . and ..
std::vector<std::string> list_folder(const std::string& path);

// Runs body in a forked child with a pipe for a message back. The child
// exits with body's return value. Once the child has closed the pipe (by
// closing message_fd, or by exiting), on_closed runs with its process id,
// and then the child is waited for.
struct ChildResult {
  int status = -1;  // exit status, -1 when ended by a signal
  int signal = 0;
  std::string message;
};
ChildResult run_child(const std::function<int(int message_fd)>& body,
                      const std::function<void(int pid)>& on_closed = {});
// A child's way to hand text to the parent.
void send(int fd, const std::string& text);
