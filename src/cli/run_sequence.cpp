#include "cli/run_sequence.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "cli/messages.h"
#include "play/play_wave.h"
#include "wave/loaders.h"

namespace {

// On a console each line is seen while its step runs ("Playing wave ... "
// for the whole playback); into a file or pipe the text stays buffered.
struct Progress {
  bool to_terminal = ::isatty(STDOUT_FILENO) != 0;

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

  SampleBuffer samples = nullptr;
  std::int32_t count = 0;
  std::int32_t bytes = 0;
  if (options.format == FORMAT_LINEAR16) {
    count = load_wav(&samples, options.wave_name, charset);
    // Two file bytes a sample, in 32 bits; the odd last byte is not counted.
    bytes = static_cast<std::int32_t>(2u * static_cast<std::uint32_t>(count));
  } else {
    count = load_dat(&samples, options.wave_name, charset);
    bytes = count;
  }
  if (count < 0) {
    // The loader has said why. Its buffer (after a data error) would go with
    // the process; freeing it here changes nothing the user can see.
    release_samples(samples);
    return EXIT_STATUS_FAILURE;
  }
  progress.print_size(bytes);

  progress.print("Playing wave ... ");
  play_wave(samples, count, options.frequency, options.output);
  progress.print("END.\n");
  release_samples(samples);
  return EXIT_STATUS_SUCCESS;
}
