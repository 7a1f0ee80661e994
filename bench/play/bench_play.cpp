// play_wave on the emulated machine, as fast as it goes: the longest wave the
// player holds (1,048,560 samples) at 44.1 kHz, with no sound and no trace.
//
//   snrl_bench_play                 Google Benchmark; wave_s_per_cpu_s is
//                                   seconds of wave played per CPU second
//   snrl_bench_play --once [OUTPUT [SOUND]]
//                                   one playback, for callgrind.sh (OUTPUT 0
//                                   beep, 1 printer; SOUND 1: the changes
//                                   are reported to a sound that drops them;
//                                   2: the same, streamed into a 4 MB pool
//                                   as for the file output)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/pc98_machine.h"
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

// The pool of the streamed sound below: 4 MB, as the file output's, made
// and touched once, before any playback is timed or counted.
constexpr std::size_t BUFFER_CHANGES = 4096;
constexpr std::size_t POOL_CHANGES = 128 * BUFFER_CHANGES;
std::vector<LineChange>& stream_pool() {
  static std::vector<LineChange> pool(POOL_CHANGES);
  return pool;
}

// A sound that takes the machine's line changes and drops them: the cost of
// reporting them, without any synthesis. Streamed, like the file output, it
// has the machine stream them into buffers of 4,096 changes that go round
// stream_pool() (streaming stores into one small buffer again and again
// would measure something no output does).
class DroppingSound final : public Sound {
 public:
  explicit DroppingSound(bool streamed) : streamed_(streamed) {
    if (streamed) stream_record();
    next_buffer();
  }
  bool advance(std::uint64_t, std::string&) override {
    next_buffer();
    return true;
  }
  bool finish(std::uint64_t, std::string&) override { return true; }
  void abandon() override {}

 private:
  void record_full() override { next_buffer(); }
  void next_buffer() {
    if (!streamed_) {
      record_to(record_);
      return;
    }
    record_to(std::span<LineChange>(stream_pool()).subspan(at_, BUFFER_CHANGES));
    at_ = (at_ + BUFFER_CHANGES) % POOL_CHANGES;
  }
  bool streamed_;
  LineChange record_[1024];
  std::size_t at_ = 0;
};

// Returns the machine's clock at the end: (length + 1) * period. Kept out of
// line as the one function callgrind.sh counts: with link-time optimisation
// play_wave itself may be inlined into it.
[[gnu::noinline]] std::uint64_t play_once(std::vector<std::uint8_t>& samples, std::int16_t output,
                                          int sound = 0) {
  MachineConfig config;
  if (sound != 0) config.sound = std::make_unique<DroppingSound>(sound == 2);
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
  stream_pool();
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
  state.SetLabel(std::string(output == OUTPUT_PRINTER ? "printer" : "beep") +
                 (sound == 1 ? ", changes reported" : sound == 2 ? ", changes streamed" : ""));
}

// Second argument 1: with a sound that drops the changes it is given; 2:
// the same, the changes streamed into a pool.
BENCHMARK(play)
    ->Args({OUTPUT_BEEP, 0})
    ->Args({OUTPUT_PRINTER, 0})
    ->Args({OUTPUT_BEEP, 1})
    ->Args({OUTPUT_PRINTER, 1})
    ->Args({OUTPUT_BEEP, 2})
    ->Args({OUTPUT_PRINTER, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--once") == 0) {
    std::vector<std::uint8_t> samples = make_wave();
    const auto output = static_cast<std::int16_t>(argc >= 3 ? std::atoi(argv[2]) : OUTPUT_BEEP);
    const int sound = argc >= 4 ? std::atoi(argv[3]) : 0;
    stream_pool();
    return play_once(samples, output, sound) == 0 ? 1 : 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
