#include "cli/run_sequence.h"

#include <cstdint>
#include <cstdio>

#include "cli/hints.h"
#include "cli/messages.h"
#include "play/play_wave.h"
#include "wave/loaders.h"
#include "wave/riff_note.h"

namespace {

// Each print is written out at once, to a console as to a pipe or a file:
// "Loading wave ... " is seen while the file loads, "Playing wave ... "
// during the whole playback, and a message on standard error comes after
// what was printed before it, in a log as on a screen.
void print(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void print_size(std::int32_t bytes) {
  std::printf("OK(%ldbytes).\n", static_cast<long>(bytes));
  std::fflush(stdout);
}

}  // namespace

int run_sequence(const PlayOptions& options, CharSet charset, RunObserver* observer) {
  print("Loading wave ... ");

  const bool sixteen_bit = options.format == FORMAT_LINEAR16;
  SampleBuffer samples = nullptr;
  const std::int32_t count = sixteen_bit ? load_wav(&samples, options.wave_name, charset)
                                         : load_dat(&samples, options.wave_name, charset);
  if (count < 0) {
    // The loader has said what failed; the note says which file and why.
    // Its buffer (after a data error) would go with the process; freeing it
    // here changes nothing the user can see.
    release_samples(samples);
    note_load_failure(options, count, charset);
    return EXIT_STATUS_FAILURE;
  }
  // Two file bytes a 16-bit sample, counted in 32 bits (at most 2 * 1,048,560);
  // an odd last byte is not counted.
  print_size(sixteen_bit ? static_cast<std::int32_t>(2u * static_cast<std::uint32_t>(count)) : count);
  // Host additions that change nothing the player does: what a RIFF header
  // at the file's start says, and the wave's length for the time played
  // on a terminal.
  note_case_twins(options, charset);
  note_riff_header(options.wave_name, sixteen_bit, charset);
  if (observer) observer->wave_loaded(count);

  print("Playing wave ... ");
  // The machine under the program reports a fault by throwing it to the
  // host; the buffer goes with it, as the process that ends would free it.
  try {
    play_wave(samples, count, options.frequency, options.output);
  } catch (...) {
    release_samples(samples);
    throw;
  }
  print("END.\n");
  release_samples(samples);
  return EXIT_STATUS_SUCCESS;
}
