// A trace must not change the sound. The machine halts one way when no
// trace is written and another, edge by edge, when one is (text or VCD);
// the golden renders check the audio of the first and the text trace of
// the second, so only this shows that both give the same audio. Each case
// renders the golden renders' settings three times, untraced, with a text
// trace and with a VCD, and the three audio files must be byte-identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include "golden_waves.h"
#include "support/run_binary.h"

namespace {

// A wave with the form it is written in and the rate it is played at.
struct WaveCase {
  const char* name;
  Wave wave;
  bool sixteen_bit;
  const char* frequency;
};

// A setting for the case's name and the value the program receives.
struct Setting {
  const char* name;
  const char* value;
};

const WaveCase tiny_dat{"TinyDat", Wave::tiny, false, "-f44.1"};
const WaveCase tiny_wav{"TinyWav", Wave::tiny, true, "-f11.025"};
const WaveCase medium_dat{"MediumDat", Wave::medium, false, "-f22.05"};
const WaveCase medium_wav{"MediumWav", Wave::medium, true, "-f8.0"};
const WaveCase largest_dat{"LargestDat", Wave::largest, false, "-f44.1"};
const WaveCase largest_wav{"LargestWav", Wave::largest, true, "-f22.05"};

const Setting beep{"Beep", "-o0"};
const Setting printer{"Printer", "-o1"};
const Setting clock_2457{"2457", "2.4576"};
const Setting clock_1996{"1996", "1.9968"};
const Setting rate_8000{"R8000", "8000"};
const Setting rate_44100{"R44100", "44100"};
const Setting rate_48000{"R48000", "48000"};
const Setting rate_192000{"R192000", "192000"};

void PrintTo(const WaveCase& w, std::ostream* os) { *os << w.name; }
void PrintTo(const Setting& s, std::ostream* os) { *os << s.name; }

using Case = std::tuple<WaveCase, Setting, Setting, Setting>;  // wave, output, clock, rate

std::string case_name(const testing::TestParamInfo<Case>& info) {
  const auto& [wave, output, clock, rate] = info.param;
  return std::string(wave.name) + output.name + clock.name + rate.name;
}

// "" when the files are equal, else where they first differ and their sizes.
std::string difference(const std::string& untraced, const std::string& traced) {
  if (untraced == traced) return "";
  const auto at = std::mismatch(untraced.begin(), untraced.end(), traced.begin(), traced.end()).first;
  std::ostringstream os;
  os << "first differing byte at offset " << (at - untraced.begin()) << "; untraced " << untraced.size()
     << " bytes, traced " << traced.size() << " bytes";
  return os.str();
}

class TracedSound : public testing::TestWithParam<Case> {};

TEST_P(TracedSound, AudioIsTheUntracedAudio) {
  // Named references, not a structured binding: clang before 16 lets no
  // lambda capture one.
  const WaveCase& wave = std::get<0>(GetParam());
  const Setting& output = std::get<1>(GetParam());
  const Setting& clock = std::get<2>(GetParam());
  const Setting& rate = std::get<3>(GetParam());
  const std::string name = wave.sixteen_bit ? "WAVE.WAV" : "WAVE.DAT";
  TempDir dir;
  dir.write(name, golden_wave_bytes(wave.wave, wave.sixteen_bit));

  // The audio of one run, with a trace of that name when it is not empty.
  // The trace is removed at once: the largest wave's runs to about 80 MB.
  auto render = [&](const std::string& audio, const std::string& trace) -> std::string {
    RunOptions options{.env = {{"SNRL_CLOCK", clock.value}, {"SNRL_RATE", rate.value}, {"SNRL_AUDIO", dir.file(audio)}},
                       .cwd = dir.path()};
    if (!trace.empty()) options.env.emplace_back("SNRL_TRACE", dir.file(trace));
    const RunResult r = run_binary(snrl_binary(), {wave.frequency, output.value, name}, options);
    EXPECT_EQ(r.status, 0) << (trace.empty() ? "untraced" : trace) << ": " << r.err;
    if (!trace.empty()) {
      // The traced path ran and wrote its form: a VCD opens with a
      // keyword, a text trace with a clock.
      std::ifstream in(dir.file(trace), std::ios::binary);
      EXPECT_EQ(in.get(), trace.ends_with(".vcd") ? '$' : '0') << trace << " does not open as its form does";
      in.close();
      std::filesystem::remove(dir.file(trace));
    }
    std::string bytes = read_file(dir.file(audio));
    std::filesystem::remove(dir.file(audio));
    return bytes;
  };

  const std::string untraced = render("untraced.wav", "");
  ASSERT_FALSE(untraced.empty()) << "the untraced run wrote no audio";
  EXPECT_EQ(difference(untraced, render("text.wav", "trace.txt")), "") << "with a text trace";
  EXPECT_EQ(difference(untraced, render("vcd.wav", "trace.vcd")), "") << "with a VCD";
}

// The golden renders' outputs, clocks and rates, crossed, over both forms
// of the tiny and the medium wave.
INSTANTIATE_TEST_SUITE_P(Renders, TracedSound,
                         testing::Combine(testing::Values(tiny_dat, tiny_wav, medium_dat, medium_wav),
                                          testing::Values(beep, printer), testing::Values(clock_2457, clock_1996),
                                          testing::Values(rate_8000, rate_44100, rate_48000, rate_192000)),
                         case_name);

// The largest wave, whose traces run to tens of megabytes: each output,
// form and clock once.
INSTANTIATE_TEST_SUITE_P(LargestRenders, TracedSound,
                         testing::Values(Case{largest_dat, beep, clock_2457, rate_48000},
                                         Case{largest_wav, printer, clock_1996, rate_44100}),
                         case_name);

}  // namespace
