// The fixed costs of a start: loading the largest wave in either form, and
// the step table's parts (a grid computed, as for a phase count without a
// stored one, and the worst-peak bound every Synth computes).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>

#include "hosts/linux/linux_host.h"
#include "sound/synth/step_grid.h"
#include "sound/synth/step_kernel.h"
#include "wave/loaders.h"

namespace {

// A file of random bytes in a fresh temporary folder, removed with it.
class WaveFile {
 public:
  explicit WaveFile(std::size_t bytes) {
    dir_ = (std::filesystem::temp_directory_path() / "snrl-bench-XXXXXX").string();
    if (!mkdtemp(dir_.data())) {
      dir_.clear();
      return;
    }
    path_ = dir_ + "/WAVE.BIN";
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (!file) return;
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < bytes; ++i) std::fputc(static_cast<int>((x = x * 1103515245u + 12345u) >> 24), file);
    ok_ = std::fclose(file) == 0;
  }
  ~WaveFile() {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  WaveFile(const WaveFile&) = delete;
  WaveFile& operator=(const WaveFile&) = delete;
  bool ok() const { return ok_; }
  const char* path() const { return path_.c_str(); }

 private:
  std::string dir_, path_;
  bool ok_ = false;
};

// The largest wave: 1,048,560 samples, from a file in the page cache after
// the first iteration, as a file just written or played is.
void load(benchmark::State& state, bool sixteen_bit) {
  // The loaders open their files through the host, as in the program.
  static LinuxHost host(MachineSettings{});
  use_host(&host);
  const std::size_t bytes = static_cast<std::size_t>(SAMPLE_BUFFER_MAX) * (sixteen_bit ? 2 : 1);
  WaveFile file(bytes);
  if (!file.ok()) {
    state.SkipWithError("cannot write the wave file");
    return;
  }
  for (auto _ : state) {
    SampleBuffer samples = nullptr;
    const std::int32_t got = sixteen_bit ? load_wav(&samples, file.path(), CharSet::utf8)
                                         : load_dat(&samples, file.path(), CharSet::utf8);
    release_samples(samples);
    if (got != SAMPLE_BUFFER_MAX) {
      state.SkipWithError("the wave did not load whole");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_LoadDat(benchmark::State& state) { load(state, false); }
void BM_LoadWav(benchmark::State& state) { load(state, true); }
BENCHMARK(BM_LoadDat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadWav)->Unit(benchmark::kMicrosecond);

// What a start would pay without a stored grid: 256 phases (48 kHz on
// 2.4576 MHz) and 512 (the interpolated table of 44.1 kHz).
void BM_ComputeStepGrid(benchmark::State& state) {
  const int phases = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(compute_step_grid(phases));
}
BENCHMARK(BM_ComputeStepGrid)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);

// The bound at the DC blocker's pole for 48 kHz and 44.1 kHz (20 Hz corner).
void BM_StepWorstPeak(benchmark::State& state) {
  const int phases = static_cast<int>(state.range(0));
  const double rate = phases == STEP_INTERP_PHASES ? 44100.0 : 48000.0;
  const double pole = std::exp(-2.0 * std::numbers::pi * 20.0 / rate);
  const auto table = step_table(phases);
  for (auto _ : state) benchmark::DoNotOptimize(step_worst_peak(*table, pole));
}
BENCHMARK(BM_StepWorstPeak)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
