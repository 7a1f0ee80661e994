#include "cli/run_sequence.h"

#include <cstdint>
#include <cstdio>

#include "cli/messages.h"
#include "platform/host.h"
#include "play/play_wave.h"
#include "wave/loaders.h"
#include "wave/riff_note.h"

namespace {

// On a console each line is seen while its step runs ("Playing wave ... "
// for the whole playback); into a file or pipe the text stays buffered.
struct Progress {
  bool to_terminal = host().console_output();

  void print(const char* text) const {
    std::fputs(text, stdout);
    if (to_terminal) std::fflush(stdout);
  }

  void print_size(std::int32_t bytes) const {
    std::printf("OK(%ldbytes).\n", static_cast<long>(bytes));
    if (to_terminal) std::fflush(stdout);
  }
};

}  // namespace

int run_sequence(const PlayOptions& options, CharSet charset) {
  const Progress progress;
  progress.print("Loading wave ... ");

  const bool sixteen_bit = options.format == FORMAT_LINEAR16;
  SampleBuffer samples = nullptr;
  const std::int32_t count = sixteen_bit ? load_wav(&samples, options.wave_name, charset)
                                         : load_dat(&samples, options.wave_name, charset);
  if (count < 0) {
    // The loader has said why. Its buffer (after a data error) would go with
    // the process; freeing it here changes nothing the user can see.
    release_samples(samples);
    return EXIT_STATUS_FAILURE;
  }
  // Two file bytes a 16-bit sample, counted in 32 bits (at most 2 * 1,048,560);
  // an odd last byte is not counted.
  progress.print_size(sixteen_bit ? static_cast<std::int32_t>(2u * static_cast<std::uint32_t>(count)) : count);
  // Host additions that change nothing the player does: what a RIFF header
  // at the file's start says, and the wave's length for the time played
  // on a terminal.
  note_riff_header(options.wave_name, charset);
  host().wave_loaded(count);

  progress.print("Playing wave ... ");
  // The machine under the program reports a fault by throwing it to the
  // host; the buffer goes with it, as the process that ends would free it.
  try {
    play_wave(samples, count, options.frequency, options.output);
  } catch (...) {
    release_samples(samples);
    throw;
  }
  progress.print("END.\n");
  release_samples(samples);
  return EXIT_STATUS_SUCCESS;
}
