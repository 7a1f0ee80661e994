// Speed of the synthesis on the heaviest wave the player can play: the
// largest buffer (1,048,560 samples) at period 56, two speaker edges a
// sample, about 24 s of machine time, rendered at 48 kHz in machine-sized
// chunks. Items are steps. `largest_wave` gives the changes one call at a
// time (each a batch of one), `largest_wave_batched` as the file output
// does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sound/synth/synth.h"

namespace {

constexpr std::uint32_t LARGEST_WAVE = 1048560;
constexpr std::uint32_t PERIOD = 56;

void largest_wave(benchmark::State& state, bool beeper, std::uint32_t rate) {
  std::vector<std::uint8_t> wave(LARGEST_WAVE);
  std::uint32_t x = 1;
  for (auto& s : wave) x = x * 1103515245u + 12345u, s = static_cast<std::uint8_t>(x >> 24);
  std::vector<std::int16_t> out;
  out.reserve(1300000);
  for (auto _ : state) {
    out.clear();
    Synth synth(2457600, rate);
    std::uint64_t t = 0;
    for (std::uint32_t k = 0; k < LARGEST_WAVE; ++k) {
      t += PERIOD;
      if (beeper) {
        synth.speaker(t, false);
        synth.speaker(t + (wave[k] * PERIOD) / 256 + 1, true);
      } else {
        synth.dac(t, wave[k]);
      }
      if ((k & 255) == 255) synth.render(t, out);
    }
    synth.finish(t + PERIOD, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * LARGEST_WAVE * (beeper ? 2 : 1));
}

// The same changes as the file output gives them: recorded first, then
// applied in batches of 3,072 (a record buffer three quarters full) with a
// render after each. Recording is outside the timing, as it is the
// machine's work.
void largest_wave_batched(benchmark::State& state, bool beeper, std::uint32_t rate) {
  std::vector<std::uint8_t> wave(LARGEST_WAVE);
  std::uint32_t x = 1;
  for (auto& s : wave) x = x * 1103515245u + 12345u, s = static_cast<std::uint8_t>(x >> 24);
  std::vector<LineChange> changes;
  std::uint64_t t = 0;
  for (std::uint32_t k = 0; k < LARGEST_WAVE; ++k) {
    t += PERIOD;
    if (beeper) {
      changes.push_back({t, LineChange::speaker, 0});
      changes.push_back({t + (wave[k] * PERIOD) / 256 + 1, LineChange::speaker, 1});
    } else {
      changes.push_back({t, LineChange::dac, wave[k]});
    }
  }
  constexpr std::size_t BATCH = 3072;
  std::vector<std::int16_t> out;
  out.reserve(1300000);
  for (auto _ : state) {
    out.clear();
    Synth synth(2457600, rate);
    for (std::size_t i = 0; i < changes.size(); i += BATCH) {
      const std::size_t n = std::min(BATCH, changes.size() - i);
      synth.apply({changes.data() + i, n});
      synth.render(changes[i + n - 1].clock(), out);
    }
    synth.finish(t + PERIOD, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(changes.size()));
}

}  // namespace

BENCHMARK_CAPTURE(largest_wave_batched, beeper_48k, true, 48000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largest_wave_batched, dac_48k, false, 48000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largest_wave_batched, beeper_44k1_interpolated, true, 44100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largest_wave, beeper_48k, true, 48000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largest_wave, dac_48k, false, 48000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largest_wave, beeper_44k1_interpolated, true, 44100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largest_wave, beeper_192k, true, 192000)->Unit(benchmark::kMillisecond);
