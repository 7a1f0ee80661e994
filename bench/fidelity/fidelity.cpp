// Fidelity figures of the band-limited synthesis (measure.h).
//
//   snrl_fidelity [direct] [--rate HZ] [--gain G] [--write DIR]
//       Drives Synth with the edges the machine makes for the test wave (a
//       full-scale sine of 40 samples a period, played at -f44.1) through the
//       beeper (PWM) and the DAC on both clocks, and measures tones through
//       either line against the bare line (the DAC's zero-order hold, the
//       speaker's pulses). --gain 2 lifts the test wave (not the worst case)
//       clear of the 16-bit rounding floor to show the kernel's own aliases.
//       --write DIR also writes the four renders as WAV files,
//       direct_CLOCK_LINE.wav.
//   snrl_fidelity analyse FILE.wav CLOCK_MHZ PERIOD
//       Measures a rendered file of the test wave.
//   snrl_fidelity write-sine FILE
//       Writes the test wave as an 8-bit .DAT file.
//
// Figures: the worst component below 18 kHz (or 0.375 of a lower rate, the
// kernel's passband edge) that is not a harmonic of the fundamental
// (aliases of the PWM carrier and of the DAC's images all land between
// harmonics), in dB re the fundamental; the fundamental's measured
// frequency; the passband error in dB against the bare line.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "measure.h"
#include "sound/synth/synth.h"

namespace {

using namespace fidelity;

constexpr Clock CLOCKS[] = {CLOCK_24576, CLOCK_19968};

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
  std::printf("Output rate %u Hz, gain %g\n", rate, gain);
  double worst_alias = -400;
  struct Loudness { double beeper = 0, dac = 0; } loudness[2];
  for (int ci = 0; ci < 2; ++ci) {
    const Clock& c = CLOCKS[ci];
    for (Line line : {Line::beeper, Line::dac}) {
      const bool beeper = line == Line::beeper;
      if (beeper) {
        const Synth synth(c.hz, rate, gain);
        std::printf("phases: %d (%s)\n", synth.phases(), synth.exact_phases() ? "exact" : "interpolated");
      }
      Render whole;
      const AliasReport r = test_wave_aliases(c, rate, line, gain, band_hz(rate), &whole);
      if (!write_dir.empty()) {
        char name[64];
        std::snprintf(name, sizeof name, "/direct_%.4f_%s.wav", c.hz / 1e6, beeper ? "beeper" : "dac");
        if (!write_wav(write_dir + name, whole.samples, rate)) {
          std::fprintf(stderr, "error: cannot write %s%s\n", write_dir.c_str(), name);
          return 1;
        }
      }
      report_line(beeper ? "beeper" : "dac", c.hz, c.period, r);
      worst_alias = std::fmax(worst_alias, r.worst_db);
      // The test wave's loudness through each line, in 16-bit units.
      const std::vector<double> m = slice(whole.samples, middle(whole.samples.size()));
      (beeper ? loudness[ci].beeper : loudness[ci].dac) =
          amplitude_at(m, blackman_harris7(m.size()), rate, test_tone_hz(c));
    }
  }

  // Passband: full-scale tones through each line against the bare line
  // (the DAC's zero-order hold, the speaker's pulses), which is what a
  // listener to the real machine hears before any filter.
  std::printf("passband (tone, output vs the bare line, dB):\n");
  double worst_pass = 0;
  for (const Clock& c : CLOCKS) {
    for (Line line : {Line::dac, Line::beeper}) {
      std::printf("  %-6s %.4f MHz (machine rate %.1f Hz):", line == Line::dac ? "dac" : "beeper", c.hz / 1e6,
                  c.machine_rate());
      for (double hz : passband_tones(rate)) {
        const double err = passband_error_db(c, rate, line, hz, gain);
        worst_pass = std::fmax(worst_pass, std::fabs(err));
        std::printf(" %g:%+.3f", hz, err);
      }
      std::printf("\n");
    }
  }

  // Equal loudness of the two outputs for the test wave.
  for (int ci = 0; ci < 2; ++ci)
    std::printf("loudness %.4f MHz: beeper %.1f, dac %.1f (16-bit units), difference %+.3f dB\n", CLOCKS[ci].hz / 1e6,
                loudness[ci].beeper, loudness[ci].dac, 20 * std::log10(loudness[ci].beeper / loudness[ci].dac));
  std::printf("summary: worst alias below %.0f Hz %.1f dB; passband error up to %.0f Hz %.3f dB\n", band_hz(rate),
              worst_alias, band_hz(rate), worst_pass);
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
  auto r = alias_report(slice(mono, middle(mono.size())), info.samplerate, clock_hz / period / SINE_PERIOD,
                        band_hz(static_cast<std::uint32_t>(info.samplerate)), GUARD_HZ);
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
  const std::vector<std::uint8_t> wave = test_wave();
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
