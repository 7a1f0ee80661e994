// play_wave on the emulated machine, as fast as it goes: the longest wave the
// player holds (1,048,560 samples) at 44.1 kHz, with no trace, without sound
// (the machine drops its line changes) or with the synthesis at 48 kHz and a
// sink that drops the samples.
//
//   snrl_bench_play                 Google Benchmark; wave_s_per_cpu_s is
//                                   seconds of wave played per CPU second
//   snrl_bench_play --once [OUTPUT [SOUND]]
//                                   one playback, for callgrind.sh (OUTPUT 0
//                                   beep, 1 printer; SOUND 1: with the
//                                   sound's synthesis at 48 kHz, its samples
//                                   dropped instead of written)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pc98/machine.h"
#include "pc98/pc98_machine.h"
#include "sound/sink.h"
#include "sound/sound.h"
#include "play/play_wave.h"
#include "wave/sample_buffer.h"

namespace {

constexpr double FREQUENCY_KHZ = 44.1;

std::vector<std::uint8_t> make_wave() {
  std::vector<std::uint8_t> s(SAMPLE_BUFFER_MAX);
  std::uint32_t x = 12345;
  for (auto& v : s) {
    x = x * 1103515245u + 12345u;  // every pulse width, in no pattern a branch predictor learns
    v = static_cast<std::uint8_t>(x >> 24);
  }
  return s;
}

// A sink that drops what it is given: the machine and the synthesis without
// the file.
class DroppingSink final : public Sink {
 public:
  std::uint32_t rate() const override { return 48000; }
  bool write(std::span<const std::int16_t>, std::string&) override { return true; }
  bool finish(std::string&) override { return true; }
  void abandon() override {}
};

// Returns the machine's clock at the end: (length + 1) * period. Kept out of
// line as the one function callgrind.sh counts: with link-time optimisation
// play_wave itself may be inlined into it.
[[gnu::noinline]] std::uint64_t play_once(std::vector<std::uint8_t>& samples, std::int16_t output,
                                          int sound = 0) {
  MachineConfig config;
  if (sound != 0) config.sound = std::make_unique<Sound>(std::make_unique<DroppingSink>(), 2457600);
  Machine machine{std::move(config)};
  pc98_use(&machine);
  play_wave(samples.data(), static_cast<std::int32_t>(samples.size()), FREQUENCY_KHZ, output);
  pc98_use(nullptr);
  return machine.clock();
}

void play(benchmark::State& state) {
  std::vector<std::uint8_t> samples = make_wave();
  const auto output = static_cast<std::int16_t>(state.range(0));
  const auto sound = static_cast<int>(state.range(1));
  std::uint64_t clocks = 0;
  for (auto _ : state) {
    clocks += play_once(samples, output, sound);
    benchmark::ClobberMemory();
  }
  const double wave_seconds = static_cast<double>(clocks) / 2457600.0;
  state.counters["wave_s_per_cpu_s"] = benchmark::Counter(wave_seconds, benchmark::Counter::kIsRate);
  state.counters["ns_per_sample"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(samples.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel(std::string(output == OUTPUT_PRINTER ? "printer" : "beep") + (sound == 1 ? ", synthesised" : ""));
}

// Second argument 1: with the synthesis, its samples dropped.
BENCHMARK(play)
    ->Args({OUTPUT_BEEP, 0})
    ->Args({OUTPUT_PRINTER, 0})
    ->Args({OUTPUT_BEEP, 1})
    ->Args({OUTPUT_PRINTER, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--once") == 0) {
    std::vector<std::uint8_t> samples = make_wave();
    const auto output = static_cast<std::int16_t>(argc >= 3 ? std::atoi(argv[2]) : OUTPUT_BEEP);
    const int sound = argc >= 4 ? std::atoi(argv[3]) : 0;
    return play_once(samples, output, sound) == 0 ? 1 : 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
