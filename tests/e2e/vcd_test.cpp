// The Value Change Dump (SNRL_TRACE=NAME.vcd), read by tools that share no
// code with the program: gtkwave's vcd2fst converts it, sigrok-cli reads it,
// and the edges sigrok finds fall at the times the text trace of the same
// run gives, for both outputs and both clocks. A short dump is compared
// whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bad_input_fixture.h"
#include "support/run_binary.h"
#include "trace_reader.h"

namespace {

const char* const VCD2FST = "/usr/bin/vcd2fst";
const char* const SIGROK = "/usr/bin/sigrok-cli";

bool have(const char* tool) { return access(tool, X_OK) == 0; }

// Eight samples that make every kind of pulse: none (0x00 gives the
// shortest), the full period (0xFF: the pulse ends as the next begins),
// and some between; the latch changes at each but one.
const std::string WAVE = std::string("\x00\xff\x80\x80\x01\xfe\x40\xc0", 8);

std::uint64_t ns_of(std::uint64_t clock, std::uint64_t hz) { return (clock * 1000000000u + hz / 2) / hz; }

// A signal's changes: (time, new level), in time order.
using Edges = std::vector<std::pair<std::uint64_t, int>>;

// sigrok-cli's CSV of the dump: one row a sample, one sample a ns (the
// dump's timescale), a column a channel. Returns each channel's changes
// after the first row.
std::map<std::string, Edges> read_sigrok_csv(const std::string& csv) {
  std::map<std::string, Edges> edges;
  std::vector<std::string> names;
  std::vector<int> last;
  std::istringstream lines(csv);
  std::string line;
  std::uint64_t sample = 0;
  while (std::getline(lines, line)) {
    if (line.starts_with("; Channels")) {
      std::istringstream list(line.substr(line.find(':') + 1));
      std::string name;
      while (std::getline(list, name, ',')) names.push_back(name.substr(name.find_first_not_of(' ')));
      continue;
    }
    if (line.empty() || line[0] == ';' || line.starts_with("META") || line.starts_with("logic")) continue;
    std::vector<int> row;
    for (std::size_t i = 0; i < line.size(); i += 2) row.push_back(line[i] - '0');
    if (!last.empty()) {
      for (std::size_t c = 0; c < row.size() && c < names.size(); ++c)
        if (row[c] != last[c]) edges[names[c]].push_back({sample, row[c]});
    }
    last = row;
    ++sample;
  }
  return edges;
}

// The same signals as the text trace has them, from the program's own
// operations: IRQ 0 requested at each interrupt taken (counter 0's rise);
// the speaker, while the system port connects counter 1 (bit 3 clear),
// falling at the low byte of each count written to counter 1 in mode 0 and
// rising when that count runs out, unless the next count comes first; the
// latch at each write of port 0040.
struct TextEdges {
  Edges irq;
  Edges speaker;
  std::vector<Edges> data = std::vector<Edges>(8);
};

TextEdges edges_of_text_trace(const std::vector<TraceLine>& lines, std::uint64_t hz) {
  TextEdges e;
  bool connected = false, mode0 = false, out1 = true, high_byte_next = false;
  int low = 0;
  std::uint64_t rise_at = UINT64_MAX;
  int latch = 0x80;  // the latch at the machine's creation
  auto speaker_to = [&](std::uint64_t clock, bool level) {
    const int was = connected && out1;
    out1 = level;
    const int now = connected && out1;
    if (now != was) {
      // One change at a clock: a fall at the clock of a rise undoes it.
      if (!e.speaker.empty() && e.speaker.back().first == ns_of(clock, hz)) {
        e.speaker.pop_back();
      } else {
        e.speaker.push_back({ns_of(clock, hz), now});
      }
    }
  };
  for (const TraceLine& l : lines) {
    if (rise_at <= l.clock) {
      speaker_to(rise_at, true);
      rise_at = UINT64_MAX;
    }
    if (l.op == "irq") e.irq.push_back({ns_of(l.clock, hz), 1});
    if (l.op != "out") continue;
    const int v = l.value();
    if (l.arg1 == "0077" && (v >> 6) == 1) {
      mode0 = ((v >> 1) & 7) == 0;
      high_byte_next = false;
      rise_at = UINT64_MAX;
      speaker_to(l.clock, !mode0);  // mode 0 drives OUT low, mode 3 high
    } else if (l.arg1 == "3fdb") {
      if (!high_byte_next) {
        low = v;
        if (mode0) {
          rise_at = UINT64_MAX;
          speaker_to(l.clock, false);
        }
      } else if (mode0) {
        rise_at = l.clock + static_cast<std::uint64_t>(low | v << 8);
      }
      high_byte_next = !high_byte_next;
    } else if (l.arg1 == "0035") {
      const int was = connected && out1;
      connected = !(v & 0x08);
      const int now = connected && out1;
      if (now != was) e.speaker.push_back({ns_of(l.clock, hz), now});
    } else if (l.arg1 == "0040") {
      for (int bit = 0; bit < 8; ++bit)
        if (((latch ^ v) >> bit) & 1) e.data[static_cast<std::size_t>(bit)].push_back({ns_of(l.clock, hz), v >> bit & 1});
      latch = v;
    }
  }
  return e;
}

struct DumpRun {
  const char* label;
  const char* option;
  const char* clock;
  std::uint64_t hz;
};

void PrintTo(const DumpRun& r, std::ostream* os) { *os << r.label; }

class VcdReaders : public testing::TestWithParam<DumpRun> {};

TEST_P(VcdReaders, AgreeWithTheTextTrace) {
  if (!have(VCD2FST) || !have(SIGROK)) GTEST_SKIP() << "gtkwave's vcd2fst or sigrok-cli is not installed";
  const DumpRun& run = GetParam();
  TempDir dir;
  dir.write("W.DAT", WAVE);
  for (const char* trace : {"trace.VCD", "trace.txt"}) {
    const RunResult r = run_binary(snrl_binary(), {"-f44.1", run.option, "w"},
                                   {.env = {{"SNRL_AUDIO", "none"}, {"SNRL_CLOCK", run.clock}, {"SNRL_TRACE", trace}},
                                    .cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const std::string vcd = dir.file("trace.VCD");
  ASSERT_TRUE(read_file(vcd).starts_with("$date")) << "a name ending in .VCD is a dump";

  const RunResult fst = run_binary(VCD2FST, {vcd, dir.file("trace.fst")});
  EXPECT_EQ(fst.status, 0) << fst.err;
  EXPECT_EQ(fst.err.find("rror"), std::string::npos) << fst.err;
  const RunResult sigrok = run_binary(SIGROK, {"-I", "vcd", "-i", vcd, "-O", "csv"});
  ASSERT_EQ(sigrok.status, 0) << sigrok.err;
  const std::map<std::string, Edges> read = read_sigrok_csv(sigrok.out);

  const TextEdges want = edges_of_text_trace(read_trace(dir.file("trace.txt")), run.hz);
  ASSERT_EQ(want.irq.size(), WAVE.size() + 1);
  Edges requests;
  for (const auto& edge : read.at("ir0"))
    if (edge.second == 1) requests.push_back(edge);
  EXPECT_EQ(requests, want.irq) << "IRQ 0's requests";
  EXPECT_EQ(read.count("speaker") ? read.at("speaker") : Edges{}, want.speaker) << "the speaker's edges";
  for (int bit = 0; bit < 8; ++bit) {
    const std::string name = "data[" + std::to_string(bit) + "]";
    EXPECT_EQ(read.count(name) ? read.at(name) : Edges{}, want.data[static_cast<std::size_t>(bit)]) << name;
  }
  if (std::string(run.option) == "-o0") {
    EXPECT_GT(want.speaker.size(), 10u);
  } else {
    EXPECT_TRUE(want.speaker.empty());
  }
}

const DumpRun runs[] = {
    {"Beep2457", "-o0", "2.4576", 2457600},
    {"Beep1996", "-o0", "1.9968", 1996800},
    {"Printer2457", "-o1", "2.4576", 2457600},
    {"Printer1996", "-o1", "1.9968", 1996800},
};

INSTANTIATE_TEST_SUITE_P(Outputs, VcdReaders, testing::ValuesIn(runs),
                         [](const auto& p) { return std::string(p.param.label); });

// A one-sample playback on the beeper, whole. SOURCE_DATE_EPOCH fixes the
// date, as for reproducible builds.
TEST(VcdDump, GoldenOneSamplePlayback) {
  TempDir dir;
  dir.write("W.DAT", std::string("\x80", 1));
  const RunResult r = run_binary(
      snrl_binary(), {"-f44.1", "w"},
      {.env = {{"SNRL_AUDIO", "none"}, {"SNRL_TRACE", "t.vcd"}, {"SOURCE_DATE_EPOCH", "0"}}, .cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file("t.vcd")), R"($date
  Thu Jan 01 00:00:00 1970 UTC
$end
$version
  snrl 1.01
$end
$comment
  Emulated PC-9800. The 8253's input clock runs at 2457600 Hz; each time is the machine's clock (input clocks since it was created) in ns, round(clock * 1000000000 / 2457600).
$end
$timescale 1 ns $end
$scope module pc98 $end
$scope module pit $end
$var wire 1 % out0 $end
$var wire 1 & out1 $end
$upscope $end
$scope module sysport $end
$var wire 1 ' beep_off $end
$upscope $end
$var wire 1 ( speaker $end
$scope module pic $end
$var wire 1 ) ir0 $end
$var wire 1 * irr0 $end
$var wire 1 + isr0 $end
$var wire 1 , imr0 $end
$upscope $end
$scope module cpu $end
$var wire 1 - if $end
$var wire 1 . inta $end
$upscope $end
$scope module printer $end
$var wire 1 / data [7] $end
$var wire 1 0 data [6] $end
$var wire 1 1 data [5] $end
$var wire 1 2 data [4] $end
$var wire 1 3 data [3] $end
$var wire 1 4 data [2] $end
$var wire 1 5 data [1] $end
$var wire 1 6 data [0] $end
$upscope $end
$upscope $end
$enddefinitions $end
#0
$dumpvars
1%
0&
0'
0(
1)
0*
0+
0,
1-
0.
1/
00
01
02
03
04
05
06
$end
#11393
0%
0)
#22786
1%
1)
1.
#23193
0.
#34180
0%
0)
#34587
1&
1(
#45573
1%
1'
0(
1)
1.
#45980
0.
)");
}

// The README's command: sigrok-cli's PWM decoder, the dump downsampled to
// a sample point a timer clock, reads each pulse of the speaker line as the
// width the handler gave it over the sample period. The first pulse has no
// falling edge before it and is not measured.
TEST(VcdDump, PwmDecoderReadsThePulseWidths) {
  if (!have(SIGROK)) GTEST_SKIP() << "sigrok-cli is not installed";
  const std::string samples = "\x10\x50\x90\xd0\xf8\x60\x30\xa0";
  TempDir dir;
  dir.write("F.DAT", samples);
  const RunResult r = run_binary(snrl_binary(), {"-f44.1", "f"},
                                 {.env = {{"SNRL_AUDIO", "none"}, {"SNRL_TRACE", "t.vcd"}}, .cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  const RunResult pwm = run_binary(SIGROK, {"-I", "vcd:downsample=407", "-i", dir.file("t.vcd"), "-P",
                                            "pwm:data=speaker:polarity=active-low", "-A", "pwm=duty-cycle"});
  ASSERT_EQ(pwm.status, 0) << pwm.err;
  std::string expected;
  constexpr int PERIOD = 56;  // -f44.1 at 2.4576 MHz
  for (std::size_t k = 1; k < samples.size(); ++k) {
    const int width = static_cast<unsigned char>(samples[k]) * PERIOD / 256 + 1;
    char line[48];
    std::snprintf(line, sizeof line, "pwm-1: %.6f%%\n", 100.0 * width / PERIOD);
    expected += line;
  }
  EXPECT_EQ(pwm.out, expected);
}

}  // namespace
