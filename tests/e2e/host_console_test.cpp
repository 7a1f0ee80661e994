// What the host adds around the player's own lines, end to end: the audio
// devices' names, the time played on a terminal, the hint for a path
// written from the root, the note on a RIFF header, and output names in
// capitals. None of it changes what the player prints into a pipe or its
// exit status.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bad_input_fixture.h"
#include "support/run_binary.h"

namespace {

// ---- Device names ------------------------------------------------------

// SNRL_AUDIO=device:? is answered before the command line is looked at:
// the names, one a line, and status 0; or one line and status 1 where the
// backend has no device.
TEST(DeviceList, NamesOneALineWithoutACommandLine) {
  for (const char* driver : {"dummy", "disk"}) {
    SCOPED_TRACE(driver);
    const RunResult r = run_binary(snrl_binary(), {}, {.env = {{"SNRL_AUDIO", "device:?"}, {"SDL_AUDIODRIVER", driver}}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "System audio output device\n");
  }
}

TEST(DeviceList, NoBackendIsOneLine) {
  const RunResult r =
      run_binary(snrl_binary(), {"a"}, {.env = {{"SNRL_AUDIO", "device:?"}, {"SDL_AUDIODRIVER", "nosuchdriver"}}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  expect_one_error_line(r.err);
  EXPECT_NE(r.err.find("SNRL_AUDIO=FILE.wav"), std::string::npos) << r.err;
}

// ---- Time played -------------------------------------------------------

// The text a terminal shows once its control characters are applied:
// backspace moves left, carriage return to the line's start, newline to
// the next line, and every other character overwrites what is there.
std::string shown_on_terminal(const std::string& raw) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (const char c : raw) {
    std::string& line = lines.back();
    if (c == '\b') {
      if (column > 0) --column;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      if (column < line.size()) {
        line[column] = c;
      } else {
        line += c;
      }
      ++column;
    }
  }
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Spaces that erased figures at a line's end are not seen.
    std::string line = lines[i];
    while (!line.empty() && line.back() == ' ' && i + 1 < lines.size()) line.pop_back();
    text += line + (i + 1 < lines.size() ? "\n" : "");
  }
  return text;
}

struct ProgressCase {
  const char* label;
  std::vector<std::pair<std::string, std::string>> env;
  bool terminal;
  bool figures;  // the time played is shown while the wave plays
};

void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.label; }

class TimePlayed : public testing::TestWithParam<ProgressCase> {};

// A wave of 2.5 s on the device: on a terminal the open line shows
// "0:01 / 0:02" and the like while it plays, and ends as it always does.
TEST_P(TimePlayed, OnATerminalOnly) {
  const ProgressCase& c = GetParam();
  TempDir dir;
  dir.write("A.DAT", noise(55350));  // 2.5 s at -f22.05 on 2.4576 MHz
  std::vector<std::pair<std::string, std::string>> env{{"SDL_AUDIODRIVER", "dummy"}};
  env.insert(env.end(), c.env.begin(), c.env.end());
  const RunResult r = run_binary(snrl_binary(), {"a"}, {.env = env, .cwd = dir.path(), .terminal = c.terminal});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string expected = loaded(55350) + playing + "END.\n";
  if (c.terminal) {
    EXPECT_EQ(shown_on_terminal(r.out), expected) << r.out;
  } else {
    EXPECT_EQ(r.out, expected);
  }
  // 55,351 periods of 111 clocks are 2.49994 s: both figures are rounded
  // to the nearest second, and the last time shown is the length.
  EXPECT_EQ(r.out.find("0:01 / 0:02") != std::string::npos, c.figures) << r.out;
  EXPECT_EQ(r.out.find("0:02 / 0:02") != std::string::npos, c.figures) << r.out;
  EXPECT_EQ(r.out.find('\b') != std::string::npos, c.figures) << r.out;
}

const ProgressCase progress_cases[] = {
    {"DeviceOnATerminal", {}, true, true},
    {"TurnedOff", {{"SNRL_PROGRESS", "off"}}, true, false},
    {"IntoAPipe", {}, false, false},
    {"NoSound", {{"SNRL_AUDIO", "none"}}, true, false},
    {"ToAFile", {{"SNRL_AUDIO", "out.wav"}}, true, false},
};

INSTANTIATE_TEST_SUITE_P(Progress, TimePlayed, testing::ValuesIn(progress_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// ---- A path from the root ----------------------------------------------

// An argument that starts with / is an option group, as on DOS: the
// message and status stay, and a hint follows when the argument reads as a
// path: it names something that exists on the host, as it stands or as a
// wave with the default extension, or it holds a second / (a missing file
// from the root, or from ~ once the shell has expanded it). The form it
// gives is quoted, so that a shell passes it on as it is. Anything else is
// an unknown letter, which gets the letters there are.
TEST(PathHint, ForAnArgumentThatReadsAsAPath) {
  TempDir dir;
  const std::string wave = dir.write("A.DAT", noise(100));
  std::string dos_wave = wave;
  for (char& ch : dos_wave) {
    if (ch == '/') ch = '\\';
  }
  const std::string invalid = "error: invalid option.(" + std::string(1, wave[1]) + ")\n";
  struct Case {
    std::string arg;
    std::string err;
  };
  const std::string hint = "hint: an argument that starts with / is a group of options; write the path as ";
  const std::string stem = wave.substr(0, wave.size() - 4);
  const std::string letters =
      "hint: the options are -f<kHz> (1.0 to 44.1), -o0 or -o1, -d, -w and '-?', in lower case\n";
  const Case cases[] = {
      {wave, invalid + hint + "'" + dos_wave + "'\n"},
      {dir.path(), invalid + hint + "'" + dos_wave.substr(0, dos_wave.rfind('\\')) + "'\n"},
      {stem, invalid + hint + "'" + dos_wave.substr(0, dos_wave.size() - 4) + "'\n"},
      {wave + ".nothing", invalid + hint + "'" + dos_wave + ".nothing'\n"},
      {"/nothing-here", "error: invalid option.(n)\n" + letters},
      {"-x", "error: invalid option.(x)\n" + letters},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const RunResult r = run_binary(snrl_binary(), {c.arg}, {.env = {{"SNRL_AUDIO", "none"}}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // A missing wave from ~, as bash expands it.
  const RunResult home = run_binary("/bin/bash", {"-c", "\"$0\" ~/voice", snrl_binary()},
                                    {.env = {{"SNRL_AUDIO", "none"}, {"HOME", dir.path()}}});
  EXPECT_EQ(home.status, 1);
  EXPECT_EQ(home.err, "error: invalid option.(" + std::string(1, dir.path()[1]) + ")\n" + hint + "'" +
                          dos_wave.substr(0, dos_wave.rfind('\\')) + "\\voice'\n");
  // Written with backslashes, the same path plays.
  const RunResult r = run_binary(snrl_binary(), {"-f44.1", dos_wave}, {.env = {{"SNRL_AUDIO", "none"}}});
  EXPECT_EQ(r.status, 0) << r.err;
}

// ---- RIFF headers ------------------------------------------------------

// A RIFF WAVE header as a converter writes it, with a data chunk after.
std::string riff_header(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
  auto le16 = [](std::uint32_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; };
  auto le32 = [&](std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); };
  const std::uint16_t block = static_cast<std::uint16_t>(channels * bits / 8);
  return "RIFF" + le32(4036) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(channels) + le32(rate) +
         le32(rate * block) + le16(block) + le16(bits) + "data" + le32(4000);
}

struct RiffCase {
  const char* label;
  std::string head;  // the file's first bytes; noise follows
  std::string note;  // the expected lines, empty for none
};

void PrintTo(const RiffCase& c, std::ostream* os) { *os << c.label; }

class RiffNote : public testing::TestWithParam<RiffCase> {};

// The header is played as samples, as on the original; a note says what it
// is, and nothing else changes.
TEST_P(RiffNote, SaysWhatTheHeaderHolds) {
  const RiffCase& c = GetParam();
  TempDir dir;
  dir.write("A.WAV", c.head + noise(4000));
  const RunResult r = run_binary(snrl_binary(), {"-f44.1", "a.wav"}, {.env = {{"SNRL_AUDIO", "none"}}, .cwd = dir.path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, played(static_cast<long>((c.head.size() + 4000) / 2 * 2)));
  EXPECT_EQ(r.err, c.note.empty() ? "" : c.note + "\n");
}

const RiffCase riff_cases[] = {
    {"Mono16", riff_header(22050, 1, 16),
     "note: A.WAV starts with a RIFF header (22050 Hz, 1 channel, 16-bit); it is played as raw samples\n"
     "hint: -f22.05 plays it at the header's rate"},
    {"Stereo16", riff_header(44100, 2, 16),
     "note: A.WAV starts with a RIFF header (44100 Hz, 2 channels, 16-bit); it is played as raw samples\n"
     "hint: its 2 channels play one after the other as one, twice as long; to play it as recorded: sox A.WAV -c 1 "
     "-b 16 -e signed-integer -L -t raw A-RAW.WAV, then snrl -f44.1 A-RAW.WAV"},
    {"Mono8", riff_header(11025, 1, 8),
     "note: A.WAV starts with a RIFF header (11025 Hz, 1 channel, 8-bit); it is played as raw samples\n"
     "hint: its 8-bit samples play as 16-bit ones; to play it as recorded: sox A.WAV -c 1 -b 16 -e signed-integer "
     "-L -t raw A-RAW.WAV, then snrl -f11.025 A-RAW.WAV"},
    {"Stereo8", riff_header(8000, 2, 8),
     "note: A.WAV starts with a RIFF header (8000 Hz, 2 channels, 8-bit); it is played as raw samples\n"
     "hint: its 2 channels play one after the other as one, twice as long, and its 8-bit samples play as 16-bit "
     "ones; to play it as recorded: sox A.WAV -c 1 -b 16 -e signed-integer -L -t raw A-RAW.WAV, then snrl -f8 "
     "A-RAW.WAV"},
    {"Mono16At48k", riff_header(48000, 1, 16),
     "note: A.WAV starts with a RIFF header (48000 Hz, 1 channel, 16-bit); it is played as raw samples\n"
     "hint: its rate is not one -f plays (1.0 to 44.1 kHz); to play it as recorded: sox A.WAV -r 44100 -c 1 -b 16 "
     "-e signed-integer -L -t raw A-RAW.WAV, then snrl -f44.1 A-RAW.WAV"},
    {"NoFormatChunk", std::string("RIFF\x04\x10\0\0WAVE", 12),
     "note: A.WAV starts with a RIFF header; it is played as raw samples"},
    {"NoHeader", "", ""},
    {"RiffOfAnotherKind", std::string("RIFF\x04\x10\0\0AVI ", 12), ""},
};

INSTANTIATE_TEST_SUITE_P(Headers, RiffNote, testing::ValuesIn(riff_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// ---- Output names in capitals ------------------------------------------

TEST(OutputName, ExtensionInAnyCase) {
  struct Case {
    const char* target;
    const char* magic;
  };
  for (const Case c : {Case{"OUT.WAV", "RIFF"}, Case{"Out.Flac", "fLaC"}}) {
    SCOPED_TRACE(c.target);
    TempDir dir;
    dir.write("A.DAT", noise(1000));
    const RunResult r = run_binary(snrl_binary(), {"a"}, {.env = {{"SNRL_AUDIO", c.target}}, .cwd = dir.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file(c.target)).substr(0, 4), c.magic);
  }
}

}  // namespace
