// Fidelity figures of the band-limited synthesis.
//
//   snrl_fidelity [direct] [--rate HZ] [--gain G] [--write DIR]
//       Drives Synth with the edges the machine makes for the test wave (a
//       full-scale sine of 40 samples a period, played at -f44.1) through the
//       beeper (PWM) and the DAC on both clocks, and measures tones through
//       the DAC against a bare DAC's zero-order hold. --gain 2 lifts the
//       test wave (not the worst case) clear of the 16-bit rounding floor
//       to show the kernel's own aliases. --write DIR also writes the four
//       renders as WAV files, direct_CLOCK_LINE.wav.
//   snrl_fidelity analyse FILE.wav CLOCK_MHZ PERIOD
//       Measures a rendered file of the test wave.
//   snrl_fidelity write-sine FILE
//       Writes the test wave as an 8-bit .DAT file.
//
// Figures: the worst component below 18 kHz (or 0.375 of a lower rate, the
// kernel's passband edge) that is not a harmonic of the fundamental (aliases of the PWM carrier and of the DAC's images all land
// between harmonics), in dB re the fundamental; the fundamental's measured
// frequency; the passband error in dB against the zero-order hold.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "sound/synth/synth.h"
#include "spectrum.h"

namespace {

constexpr int SINE_PERIOD = 40;       // samples per period of the test wave
constexpr int SINE_LENGTH = 40 * 3300;  // about 3 s at 44.1 kHz
constexpr std::size_t WINDOW = 65536;
constexpr double ALIAS_LIMIT_HZ = 18000;
constexpr double GUARD_HZ = 12;  // beyond the window's main lobe (7 bins of 0.73 Hz)

std::uint8_t sine_sample(int k) {
  // k % SINE_PERIOD: the sine of a large argument is off by enough to tip a
  // sample that should be exactly 127.5 to the other side, and the wave
  // would no longer repeat exactly.
  double v = 127.5 + 127.5 * std::sin(2.0 * std::numbers::pi * (k % SINE_PERIOD) / SINE_PERIOD);
  return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

// The handlers' output, as the machine would report it: the first interrupt
// one period after start, then one per period; the beeper is low from each
// interrupt for pulse_width clocks.
void drive(Synth& synth, const std::vector<std::uint8_t>& wave, std::uint32_t period, bool beeper,
           std::uint64_t start) {
  for (std::size_t k = 0; k < wave.size(); ++k) {
    std::uint64_t t = start + (k + 1) * period;
    if (beeper) {
      std::uint32_t width = (wave[k] * period) / 256 + 1;
      synth.speaker(t, false);
      synth.speaker(t + width, true);
    } else {
      synth.dac(t, wave[k]);
    }
  }
}

std::vector<double> render(Synth& synth, std::uint64_t end) {
  std::vector<std::int16_t> pcm;
  synth.finish(end, pcm);
  return {pcm.begin(), pcm.end()};
}

// The middle of a render: WINDOW samples, or the largest power of two that
// leaves the first and last quarter out (the blocker settling, the end).
std::vector<double> middle(const std::vector<double>& x) {
  std::size_t n = WINDOW;
  while (n > x.size() / 2) n /= 2;
  std::size_t from = (x.size() - n) / 2;
  return {x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(from + n)};
}

void report_line(const char* what, double clock_hz, std::uint32_t period, const AliasReport& r) {
  double expect = clock_hz / period / SINE_PERIOD;
  std::printf("%-7s %.4f MHz  period %u  fundamental %.4f Hz (true %.4f)  worst alias %.1f dB at %.1f Hz\n",
              what, clock_hz / 1e6, period, r.fundamental.hz, expect, r.worst_db, r.worst_hz);
}

bool write_wav(const std::string& path, const std::vector<double>& pcm, std::uint32_t rate) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<short> s(pcm.begin(), pcm.end());
  bool ok = sf_writef_short(f, s.data(), static_cast<sf_count_t>(s.size())) == static_cast<sf_count_t>(s.size());
  return sf_close(f) == 0 && ok;
}

int direct(std::uint32_t rate, double gain, const std::string& write_dir) {
  struct Clock { std::uint32_t hz, period; };
  const Clock clocks[] = {{2457600, 56}, {1996800, 45}};
  std::vector<std::uint8_t> wave(SINE_LENGTH);
  for (int k = 0; k < SINE_LENGTH; ++k) wave[k] = sine_sample(k);

  std::printf("Output rate %u Hz, gain %g\n", rate, gain);
  double worst_alias = -400;
  for (const Clock& c : clocks) {
    for (bool beeper : {true, false}) {
      Synth synth(c.hz, rate, gain);
      if (beeper) std::printf("phases: %d (%s)\n", synth.phases(), synth.exact_phases() ? "exact" : "interpolated");
      drive(synth, wave, c.period, beeper, 1000);
      auto out = render(synth, 1000 + (wave.size() + 2) * c.period);
      if (!write_dir.empty()) {
        char name[64];
        std::snprintf(name, sizeof name, "/direct_%.4f_%s.wav", c.hz / 1e6, beeper ? "beeper" : "dac");
        if (!write_wav(write_dir + name, out, rate)) {
          std::fprintf(stderr, "error: cannot write %s%s\n", write_dir.c_str(), name);
          return 1;
        }
      }
      auto r = alias_report(middle(out), rate, double(c.hz) / c.period / SINE_PERIOD,
                            std::fmin(ALIAS_LIMIT_HZ, 0.375 * rate), GUARD_HZ);
      report_line(beeper ? "beeper" : "dac", c.hz, c.period, r);
      worst_alias = std::fmax(worst_alias, r.worst_db);
    }
  }

  // Passband: full-scale tones through the DAC against the zero-order hold
  // of the same 8-bit samples (the bare DAC), which is what a listener to
  // the real printer-port DAC hears before any filter.
  std::printf("passband through the DAC (tone, measured vs zero-order hold, dB):\n");
  const double tones[] = {100, 500, 1000, 2000, 5000, 8000, 10000, 12000, 15000, 17000, 18000};
  double worst_pass = 0;
  for (const Clock& c : clocks) {
    const double machine_rate = double(c.hz) / c.period;
    std::printf("  %.4f MHz (machine rate %.1f Hz):", c.hz / 1e6, machine_rate);
    for (double hz : tones) {
      if (hz > 0.375 * rate) continue;  // past the passband at this rate
      const int n = 3 * int(machine_rate);
      std::vector<std::uint8_t> w(n);
      std::vector<double> levels(n);
      for (int k = 0; k < n; ++k) {
        double v = 127.5 + 127.0 * std::sin(2.0 * std::numbers::pi * hz * k / machine_rate);
        w[k] = static_cast<std::uint8_t>(std::lround(v));
        levels[k] = (w[k] - 128) / 256.0;
      }
      Synth synth(c.hz, rate, gain);
      drive(synth, w, c.period, false, 0);
      auto out = middle(render(synth, (n + 2) * std::uint64_t{c.period}));
      double measured = amplitude_at(out, blackman_harris7(out.size()), rate, hz) / synth.output_per_level();
      std::vector<double> held = {levels.begin() + n / 2 - 32768, levels.begin() + n / 2 + 32768};
      double x = std::numbers::pi * hz / machine_rate;
      double zoh = amplitude_at(held, blackman_harris7(held.size()), machine_rate, hz) * std::sin(x) / x;
      double err = 20 * std::log10(measured / zoh);
      worst_pass = std::fmax(worst_pass, std::fabs(err));
      std::printf(" %g:%+.3f", hz, err);
    }
    std::printf("\n");
  }

  // Equal loudness of the two outputs for the test wave.
  for (const Clock& c : clocks) {
    double amp[2];
    for (int b = 0; b < 2; ++b) {
      Synth synth(c.hz, rate, gain);
      drive(synth, wave, c.period, b == 0, 1000);
      auto out = middle(render(synth, 1000 + (wave.size() + 2) * c.period));
      amp[b] = amplitude_at(out, blackman_harris7(out.size()), rate, double(c.hz) / c.period / SINE_PERIOD);
    }
    std::printf("loudness %.4f MHz: beeper %.1f, dac %.1f (16-bit units), difference %+.3f dB\n", c.hz / 1e6,
                amp[0], amp[1], 20 * std::log10(amp[0] / amp[1]));
  }
  std::printf("summary: worst alias below %.0f Hz %.1f dB; passband error up to %.0f Hz %.3f dB\n",
              std::fmin(ALIAS_LIMIT_HZ, 0.375 * rate), worst_alias, std::fmin(18000.0, 0.375 * rate), worst_pass);
  return 0;
}

int analyse(const char* path, double clock_mhz, std::uint32_t period) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path, SFM_READ, &info);
  if (!f) {
    std::fprintf(stderr, "error: cannot read %s: %s\n", path, sf_strerror(nullptr));
    return 1;
  }
  std::vector<short> pcm(static_cast<std::size_t>(info.frames) * info.channels);
  sf_readf_short(f, pcm.data(), info.frames);
  sf_close(f);
  std::vector<double> mono(static_cast<std::size_t>(info.frames));
  for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = pcm[i * info.channels];
  if (mono.size() < 2 * 4096) {
    std::fprintf(stderr, "error: %s is too short (%zu samples, need 8192)\n", path, mono.size());
    return 1;
  }
  double clock_hz = clock_mhz * 1e6;
  auto r = alias_report(middle(mono), info.samplerate, clock_hz / period / SINE_PERIOD,
                        std::fmin(ALIAS_LIMIT_HZ, 0.375 * info.samplerate), GUARD_HZ);
  std::printf("file %s (%d Hz): ", path, info.samplerate);
  report_line("", clock_hz, period, r);
  return 0;
}

int write_sine(const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (!f) {
    std::fprintf(stderr, "error: cannot write %s\n", path);
    return 1;
  }
  std::vector<std::uint8_t> wave(SINE_LENGTH);
  for (int k = 0; k < SINE_LENGTH; ++k) wave[k] = sine_sample(k);
  bool ok = std::fwrite(wave.data(), 1, wave.size(), f) == wave.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "error: writing %s failed\n", path);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "direct";
  if (mode == "analyse" && argc == 5) return analyse(argv[2], std::atof(argv[3]), std::atoi(argv[4]));
  if (mode == "write-sine" && argc == 3) return write_sine(argv[2]);
  if (mode == "direct" || mode.rfind("--", 0) == 0) {
    std::uint32_t rate = 48000;
    double gain = 1.0;
    std::string write_dir;
    for (int i = 1; i + 1 < argc; ++i) {
      if (std::strcmp(argv[i], "--write") == 0) write_dir = argv[i + 1];
      if (std::strcmp(argv[i], "--rate") == 0) rate = static_cast<std::uint32_t>(std::atoi(argv[i + 1]));
      if (std::strcmp(argv[i], "--gain") == 0) gain = std::atof(argv[i + 1]);
    }
    return direct(rate, gain, write_dir);
  }
  std::fprintf(stderr,
               "usage: snrl_fidelity [direct] [--rate HZ] [--gain G] [--write DIR]\n"
               "       snrl_fidelity analyse FILE.wav CLOCK_MHZ PERIOD\n"
               "       snrl_fidelity write-sine FILE.DAT\n");
  return 1;
}
