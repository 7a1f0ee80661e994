// Speed of the synthesis on the heaviest wave the player can play: the
// largest buffer (1,048,560 samples) at period 56, two speaker edges a
// sample, about 24 s of machine time, rendered in machine-sized chunks at
// the rate of each case: each of the three step paths (exact phases, rows
// blended once, rows blended at each step). Items are changes. `largest_wave` gives the changes one call at a
// time (each a batch of one), `largest_wave_batched` as the sound gets them
// from the machine.
#include <benchmark/benchmark.h>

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

// The same changes as the machine hands them to the sound: a span at each
// render chunk (a hundredth of a second of machine time, Sound's
// RENDER_CHUNK_DIVISOR), or sooner when the machine's record of 1,024
// changes (Machine::RECORD_CHANGES) is full, and a render at each chunk.
// Recording is outside the timing, as it is the machine's work.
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
  constexpr std::uint64_t CHUNK = 2457600 / 100;
  constexpr std::size_t RECORD = 1024;
  std::vector<std::int16_t> out;
  out.reserve(1300000);
  for (auto _ : state) {
    out.clear();
    Synth synth(2457600, rate);
    std::size_t first = 0;
    std::uint64_t next_render = CHUNK;
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const std::uint64_t clock = changes[i].clock();
      if (clock >= next_render) {
        synth.apply({changes.data() + first, i - first});
        synth.render(clock, out);
        next_render = clock + CHUNK;
        first = i;
      } else if (i - first == RECORD) {
        synth.apply({changes.data() + first, RECORD});
        first = i;
      }
    }
    synth.apply({changes.data() + first, changes.size() - first});
    synth.finish(t + PERIOD, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(changes.size()));
}

}  // namespace

BENCHMARK_CAPTURE(largest_wave_batched, beeper_48k, true, 48000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largest_wave_batched, dac_48k, false, 48000)->Unit(benchmark::kMillisecond);
// Rows blended once (step_rows.h): 8,192 and 16,384 phases.
BENCHMARK_CAPTURE(largest_wave_batched, beeper_44k1, true, 44100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largest_wave_batched, dac_44k1, false, 44100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largest_wave_batched, beeper_22k05, true, 22050)->Unit(benchmark::kMillisecond);
// Blended at each step: 32,768 and 2,457,600 phases.
BENCHMARK_CAPTURE(largest_wave_batched, beeper_11k025, true, 11025)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largest_wave_batched, beeper_44k101, true, 44101)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largest_wave, beeper_48k, true, 48000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largest_wave, dac_48k, false, 48000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largest_wave, beeper_44k1, true, 44100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largest_wave, beeper_192k, true, 192000)->Unit(benchmark::kMillisecond);
