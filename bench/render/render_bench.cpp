// Rendering the largest wave (1,048,560 samples at 44.1 kHz on the beeper:
// a period of 56 clocks at 2.4576 MHz) into a 48 kHz .wav through Sound.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "beep_pattern.h"
#include "hosts/linux/sound_output.h"

namespace {

constexpr std::size_t LARGEST_WAVE = 1048560;
// 2457600 / 44100 is 55.7, rounded up to whole clocks, so the rendered playback lasts 23.89 s
// against the 23.78 s that the real-time factor counts.
constexpr std::uint32_t PERIOD = 56;

void render_to_file(benchmark::State& state, const char* leaf) {
  const auto samples = tone_samples(LARGEST_WAVE, 44100.0);
  std::string dir = (std::filesystem::temp_directory_path() / "snrl-bench-XXXXXX").string();
  // mkdtemp fills in the X's in place, so dir holds the real folder name only after this call.
  if (!mkdtemp(dir.data())) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  MachineSettings settings;
  settings.audio = MachineSettings::Audio::file;
  settings.audio_path = dir + "/" + leaf;
  settings.rate = 48000;
  settings.clock_hz = 2457600;
  // Opening the output, and destroying it at the end of each pass, are timed along with the
  // rendering.
  for (auto _ : state) {
    std::string error;
    auto sound = open_sound_output(settings, error);
    if (!sound || !play_beep(*sound, samples, PERIOD, error)) {
      state.SkipWithError(error.c_str());
      // Leaves the loop rather than the function, so that the folder is still removed.
      break;
    }
  }
  std::filesystem::remove_all(dir);
  // Seconds of the wave per second of rendering: the real-time factor.
  const double wave_seconds = static_cast<double>(LARGEST_WAVE) / 44100.0;
  // kIsRate divides by the elapsed time: 10 passes in 2 s give 237.8 / 2, about 119.
  state.counters["x_realtime"] =
      benchmark::Counter(wave_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(LARGEST_WAVE));
}

void BM_LargestWaveToWav(benchmark::State& state) { render_to_file(state, "out.wav"); }
void BM_LargestWaveToFlac(benchmark::State& state) { render_to_file(state, "out.flac"); }

// Wall time also counts waits for the disk, which CPU time would leave out of both rates.
BENCHMARK(BM_LargestWaveToWav)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargestWaveToFlac)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
