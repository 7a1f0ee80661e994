// Whole playbacks of the built binary on the silent machine, read back from
// the machine's trace: every port access of play_wave in order, one sample
// per timer interrupt, and the progress lines.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "trace_reader.h"

namespace {

struct Playback {
  const char* name;
  const char* file;    // file name as written, the form decided by its extension
  const char* option;  // -o value
  const char* clock;   // SNRL_CLOCK
  const char* frequency;
  int period;
};

const Playback playbacks[] = {
    {"BeepDat2457", "wave.dat", "-o0", "2.4576", "-f22.05", 111},
    {"BeepWav1996", "wave.wav", "-o0", "1.9968", "-f22.05", 91},
    {"PrinterDat1996", "wave.dat", "-o1", "1.9968", "-f44.1", 45},
    {"PrinterWav2457", "wave.wav", "-o1", "2.4576", "-f11.025", 223},
    {"BeepDatSlow2457", "wave.dat", "-o0", "2.4576", "-f1.0", 2458},
};

void PrintTo(const Playback& p, std::ostream* os) { *os << p.name; }

// Samples as the player holds them, covering the extremes.
std::vector<int> test_samples() {
  std::vector<int> s{0x00, 0xFF, 0x80, 0x7F, 0x01, 0xFE};
  for (int i = 0; i < 37; ++i) s.push_back((i * 53 + 7) & 0xFF);
  return s;
}

// The file bytes that load as those samples: 8-bit as they stand; 16-bit with
// the top bit of the high byte inverted and an arbitrary low byte.
std::string file_bytes(const std::vector<int>& samples, bool sixteen_bit) {
  std::string bytes;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (sixteen_bit) bytes += static_cast<char>((i * 31) & 0xFF);
    bytes += static_cast<char>(sixteen_bit ? samples[i] ^ 0x80 : samples[i]);
  }
  return bytes;
}

class PlaybackTest : public testing::TestWithParam<Playback> {};

TEST_P(PlaybackTest, PortTrafficInterruptsAndProgress) {
  const Playback& p = GetParam();
  const bool wav = std::string(p.file).ends_with(".wav");
  const bool printer = std::string(p.option) == "-o1";
  const bool clock_1996 = std::string(p.clock) == "1.9968";
  const std::vector<int> samples = test_samples();
  const int n = static_cast<int>(samples.size());

  TempDir dir;
  dir.write(p.file, file_bytes(samples, wav));
  const std::string trace = dir.file("trace.txt");
  RunResult r = run_binary(snrl_binary(), {p.frequency, p.option, p.file},
                           {.env = {{"SNRL_AUDIO", "none"}, {"SNRL_CLOCK", p.clock}, {"SNRL_TRACE", trace}},
                            .cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Loading wave ... OK(" + std::to_string(wav ? 2 * n : n) + "bytes).\nPlaying wave ... END.\n");

  const std::vector<TraceLine> lines = read_trace(trace);
  ASSERT_FALSE(lines.empty());
  TraceWalker t(lines);
  const std::string flags = clock_1996 ? "80" : "00";

  // Set-up, all before the first interrupt: IRQ 0 held off, counter 0 set to
  // the period (control word first, low byte first), the vector taken over.
  t.expect("cli");
  int mask = t.expect_in("0002");
  t.expect_out("0002", mask | 0x01);
  t.expect("sti");
  t.expect("bios", "0501", flags);
  t.expect_out("0077", 0x36);
  t.expect_out("0071", p.period & 0xFF);
  t.expect_out("0071", p.period >> 8);
  t.expect("getvec", "08");
  t.expect("setvec", "08", "program");
  if (!printer) {
    t.expect_out("0077", 0x70);
    int system = t.expect_in("0035");
    t.expect_out("0035", system & 0xF7);
  }
  t.expect("cli");
  mask = t.expect_in("0002");
  t.expect_out("0002", mask & 0xFE);
  const int master = t.expect_in("0002");
  EXPECT_EQ(master, mask & 0xFE);
  t.expect_out("0002", master);
  const int slave = t.expect_in("000a");
  t.expect_out("000a", slave | 0x20);
  t.expect("sti");
  for (std::size_t i = 0; i < t.index(); ++i) EXPECT_EQ(lines[i].clock, 0u) << "set-up line " << i + 1;

  // One interrupt a period; each outputs one sample until the last, and the
  // one after it only acknowledges.
  for (int k = 0; k <= n; ++k) {
    const std::uint64_t at = static_cast<std::uint64_t>(k + 1) * static_cast<std::uint64_t>(p.period);
    ASSERT_EQ(t.peek().op, "irq") << "interrupt " << k;
    EXPECT_EQ(t.peek().clock, at) << "interrupt " << k;
    t.expect("irq", "0");
    if (k < n) {
      if (printer) {
        t.expect_out("0040", samples[k]);
      } else {
        const int width = samples[k] * p.period / 256 + 1;
        t.expect_out("3fdb", width & 0xFF);
        t.expect_out("3fdb", width >> 8);
      }
    }
    t.expect_out("0000", 0x20);
    ASSERT_FALSE(::testing::Test::HasFailure()) << "interrupt " << k;
  }

  // Restore: masks back inside one bracket, IRQ 0 held off while the
  // vector goes back, the beep tone restored, IRQ 0 open at the end.
  t.expect("cli");
  t.expect_out("0002", master);
  t.expect_out("000a", slave);
  mask = t.expect_in("0002");
  t.expect_out("0002", mask | 0x01);
  t.expect("sti");
  t.expect("setvec", "08", "own");
  if (!printer) {
    int system = t.expect_in("0035");
    t.expect_out("0035", system | 0x08);
    t.expect_out("0077", 0x76);
    t.expect("bios", "0501", flags);
    const int beep = clock_1996 ? 998 : 1229;
    t.expect_out("3fdb", beep & 0xFF);
    t.expect_out("3fdb", beep >> 8);
  }
  t.expect("cli");
  mask = t.expect_in("0002");
  t.expect_out("0002", mask & 0xFE);
  t.expect("sti");
  EXPECT_TRUE(t.at_end()) << "extra trace lines from " << t.index() + 1;
  const std::uint64_t end = static_cast<std::uint64_t>(n + 1) * static_cast<std::uint64_t>(p.period);
  EXPECT_EQ(lines.back().clock, end);
}

INSTANTIATE_TEST_SUITE_P(Outputs, PlaybackTest, testing::ValuesIn(playbacks),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(RunSequence, VoiceAt11kHzPrintsTwoLines) {
  TempDir dir;
  dir.write("VOICE.DAT", std::string(88200, '\x80'));
  RunResult r = run_binary(snrl_binary(), {"-f11.025", "VOICE"},
                           {.env = {{"SNRL_AUDIO", "none"}}, .cwd = dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Loading wave ... OK(88200bytes).\nPlaying wave ... END.\n");
}

TEST(RunSequence, ByteCounts) {
  struct Case {
    const char* name;
    std::size_t bytes;
    const char* counted;
  };
  // An odd last byte of a 16-bit file is not a sample and is not counted.
  for (const Case c : {Case{"a.wav", 1001, "1000"}, Case{"b.dat", 1000, "1000"}, Case{"c.dat", 1, "1"},
                       Case{"d.wav", 3, "2"}}) {
    TempDir dir;
    dir.write(c.name, std::string(c.bytes, '\x11'));
    RunResult r = run_binary(snrl_binary(), {"-f44.1", c.name}, {.env = {{"SNRL_AUDIO", "none"}}, .cwd = dir.path()});
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, std::string("Loading wave ... OK(") + c.counted + "bytes).\nPlaying wave ... END.\n") << c.name;
  }
}

TEST(RunSequence, MissingFileStopsAfterTheLoadingLine) {
  TempDir dir;
  RunResult r = run_binary(snrl_binary(), {"NOSUCH"}, {.env = {{"SNRL_AUDIO", "none"}}, .cwd = dir.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Loading wave ... ");
  EXPECT_EQ(r.err, "Error! file open failed.\nnote: NOSUCH.DAT: No such file or directory\n");
}

TEST(RunSequence, SameWaveSameTrace) {
  TempDir dir;
  dir.write("W.DAT", file_bytes(test_samples(), false));
  std::string traces[2];
  for (std::string& trace : traces) {
    const std::string path = dir.file("t" + std::to_string(&trace - traces));
    RunResult r = run_binary(snrl_binary(), {"W"}, {.env = {{"SNRL_AUDIO", "none"}, {"SNRL_TRACE", path}}, .cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    trace = read_file(path);
  }
  EXPECT_FALSE(traces[0].empty());
  EXPECT_EQ(traces[0], traces[1]);
}

// The printer latch starts at the DAC's zero level, 0x80: a wave of
// silence on the printer port renders as silence from its first sample, at
// every rate, with no step at the start.
TEST(PrinterPort, SilenceStartsSilent) {
  TempDir dir;
  dir.write("QUIET.DAT", std::string(22050, '\x80'));  // one second at -f22.05
  for (const char* rate : {"8000", "44100", "48000", "192000"}) {
    const RunResult r = run_binary(snrl_binary(), {"-o1", "quiet"},
                                   {.env = {{"SNRL_AUDIO", "out.wav"}, {"SNRL_RATE", rate}}, .cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    SF_INFO info{};
    SNDFILE* f = sf_open(dir.file("out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames));
    sf_read_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
    ASSERT_GT(samples.size(), static_cast<std::size_t>(std::atoi(rate)) * 9 / 10) << rate;
    int loudest = 0;
    for (std::int16_t s : samples) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    EXPECT_LE(loudest, 32) << "at " << rate << " Hz: 0.001 of full scale is 32";
  }
}

}  // namespace
