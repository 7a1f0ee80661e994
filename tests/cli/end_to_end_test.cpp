// The built snrl as a user runs it: every command-line message and status,
// and the loaders' failures, exactly as they reach the two streams. Each run
// starts in an empty directory of its own, so an accepted command line stops
// at "Error! file open failed." without needing a machine to play on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace {

// The whole text is compared, so any change to the program's help must be made here too. It is
// expected on standard error with status 1 when there are no arguments, and on standard output
// with status 0 when help is asked for. These strings must stay above the tables that copy them,
// since objects at namespace scope are initialised in the order they are defined.
const std::string banner =
    "Sonorel for PC-9800  Version 1.01 94-10-17\n"
    "snrl 1.01 on an emulated PC-9800, set from the environment:\n"
    "  SNRL_AUDIO=device|device:NAME|device:?|none|FILE.wav|FILE.flac  sound (device)\n"
    "  SNRL_CLOCK=2.4576|1.9968  timer clock in MHz (2.4576)\n"
    "  SNRL_RATE=8000..192000    output samples a second (48000)\n"
    "  SNRL_TRACE=FILE|FILE.vcd  trace of the machine, or its pins (none)\n"
    "  SNRL_PROGRESS=on|off      time played on a terminal (on)\n"
    "  SNRL_SPEAKER=on|off|LIST  beep speaker: the machine's, the line, or filters (on)\n"
    "\n"
    "usage: snrl [-f<n>] [-o<n>] [-d|-w] <wavename>\n"
    "\t-f<n>: sampling frequency(1.0-44.1[KHz], default = 22.05)\n"
    "\t-o<n>: output(0:beep speaker, 1:printer port, default = 0)\n"
    "\t   -d: 8bit offsetted binary wave(*.dat)\n"
    "\t   -w: 16bit linear wave(*.wav)\n";

// It has no newline: the size line or the end of the output follows directly, while a failure
// message goes to standard error.
const std::string loading = "Loading wave ... ";
const std::string open_failed = "Error! file open failed.\n";

// One command line with what it must leave on each stream. A row that omits the last field runs in
// the UTF-8 locale.
struct Case {
  const char* label;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
  std::string locale = "C.UTF-8";
};

// gtest calls this to describe a parameter; without it a failure would show the struct as raw
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// Standard error less the "note: " and "hint: " lines a host adds after a
// message: the program's own lines, which must stand exactly as they are.
std::string own_lines(const std::string& err) {
  std::string own;
  for (std::size_t at = 0; at < err.size();) {
    // For a last line without a newline, find gives npos and min picks the last character, so the
    // fragment is kept as a line and the loop ends. The loop body runs only when err is not empty,
    // so size() - 1 cannot wrap.
    const std::size_t end = std::min(err.find('\n', at), err.size() - 1);
    const std::string line = err.substr(at, end + 1 - at);
    if (!line.starts_with("note: ") && !line.starts_with("hint: ")) own += line;
    at = end + 1;
  }
  return own;
}

class CommandLineEndToEnd : public testing::TestWithParam<Case> {};

TEST_P(CommandLineEndToEnd, StreamsAndStatus) {
  const Case& c = GetParam();
  TempDir dir;
  // LC_ALL comes from the row because the locale decides how many bytes of an option make one
  // character in the message.
  const RunResult r = run_binary(snrl_binary(), c.args,
                                 {.env = {{"LC_ALL", c.locale}, {"SNRL_AUDIO", "none"}}, .cwd = dir.path()});
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(own_lines(r.err), c.err);
  EXPECT_EQ(r.status, c.status);
  // Checked apart from the status, so that a run ended by a signal does not pass as an ordinary
  // exit.
  EXPECT_EQ(r.signal, 0);
}

// With a four-byte extension and the NUL this makes 129 bytes, one more than WAVE_NAME_SIZE; 123
// letters would just fit.
const std::string long_name = std::string(124, 'n');

// Several rows fix the order of the checks. Help wins over an earlier bad frequency, an invalid
// option is reported before an earlier bad port, and a bad frequency before a bad port. The
// accepted rows fix how values are read: -o65537 passes because only its low 16 bits count, giving
// 1, -ox reads as 0, and -o5 does no harm when -o1 follows it.
const Case cases[] = {
    {"NoArguments", {}, "", banner, 1},
    {"HelpDash", {"-?"}, banner, "", 0},
    {"HelpSlash", {"/?"}, banner, "", 0},
    {"HelpAfterBadFrequency", {"-f99", "-?"}, banner, "", 0},
    {"InvalidBeforeHelp", {"-x?"}, "", "error: invalid option.(x)\n", 1},
    {"FrequencyNoValue", {"-f"}, "", "error: 'f' option needs value.\n", 1},
    {"FrequencyValueInNextArgument", {"-f", "8"}, "", "error: 'f' option needs value.\n", 1},
    {"OutputNoValue", {"-o"}, "", "error: 'o' option needs value.\n", 1},
    {"FrequencyLow", {"-f0.99", "A"}, "", "error: sampling frequency is out of range.\n", 1},
    {"FrequencyHigh", {"-f44.2", "A"}, "", "error: sampling frequency is out of range.\n", 1},
    {"FrequencyText", {"-fabc", "A"}, "", "error: sampling frequency is out of range.\n", 1},
    {"FrequencyInfinite", {"-f1e999", "A"}, "", "error: sampling frequency is out of range.\n", 1},
    {"OutputPort", {"-o2", "A"}, "", "error: invalid output port.\n", 1},
    {"InvalidOptionFirst", {"-o2", "-x"}, "", "error: invalid option.(x)\n", 1},
    {"FrequencyBeforeOutput", {"-f0.5", "-o2", "NAME"}, "", "error: sampling frequency is out of range.\n", 1},
    {"CaseSensitive", {"-D", "A"}, "", "error: invalid option.(D)\n", 1},
    {"DoubleDash", {"--", "A"}, "", "error: invalid option.(-)\n", 1},
    {"SlashPath", {"/SND/A.DAT"}, "", "error: invalid option.(S)\n", 1},
    {"EmptyName", {"", "B"}, "", "error: wavename is not specified.\n", 1},
    {"NoName", {"-d"}, "", "error: wavename is not specified.\n", 1},
    {"TooLong", {long_name}, "", "error: wavename is too long.\n", 1},
    {"UnknownExtension", {"song.raw"}, "", "error: unknown extension.\n", 1},
    {"DotAlone", {"song."}, "", "error: unknown extension.\n", 1},
    {"MultiByteOptionUtf8", {"-\xC3\xA9"}, "", "error: invalid option.(\xC3\xA9)\n", 1},
    {"MultiByteOptionC", {"-\xC3\xA9"}, "", "error: invalid option.(\xC3)\n", 1, "C"},
    // Accepted command lines reach the loader, which finds nothing here.
    {"Accepted", {"-f1", "A", "B"}, loading, open_failed, 1},
    {"AcceptedHighEnd", {"-f44.1", "-o1", "song.wav"}, loading, open_failed, 1},
    {"AcceptedExponent", {"-f.5e1", "-ox", "song"}, loading, open_failed, 1},
    {"AcceptedConsumedD", {"-f22.05d", "-o65537", "song"}, loading, open_failed, 1},
    {"AcceptedLastOutput", {"-o5", "-o1", "-", "song"}, loading, open_failed, 1},
    {"AcceptedAnyExtensionWithForm", {"-d", "song.raw"}, loading, open_failed, 1},
    {"AcceptedDotAloneWithForm", {"-w", "song."}, loading, open_failed, 1},
};

// The label becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineEndToEnd, testing::ValuesIn(cases),
                         [](const auto& p) { return std::string(p.param.label); });

// Files placed in the run's directory, then one run.
struct LoadCase {
  const char* label;
  // These are created in order before the run. The bytes of a directory entry are ignored.
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes ("/" ending: a directory)
  std::vector<std::string> args;
  std::string err;
};

// Prints the label alone, which also keeps the megabyte of big.dat out of the test's output.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.label; }

class LoaderFailureEndToEnd : public testing::TestWithParam<LoadCase> {};

TEST_P(LoaderFailureEndToEnd, MessageAndNothingMoreOnStandardOutput) {
  const LoadCase& c = GetParam();
  TempDir dir;
  for (const auto& [name, bytes] : c.files) {
    // A directory bearing a wave's name shows that the loader refuses anything but a regular file.
    if (name.ends_with("/")) {
      std::filesystem::create_directories(dir.file(name));
    } else {
      dir.write(name, bytes);
    }
  }
  const RunResult r = run_binary(snrl_binary(), c.args, {.env = {{"SNRL_AUDIO", "none"}}, .cwd = dir.path()});
  // Equality, not a prefix: after a failed load neither a size line nor the playback line may
  // appear.
  EXPECT_EQ(r.out, loading);
  EXPECT_EQ(own_lines(r.err), c.err);
  EXPECT_EQ(r.status, 1);
}

// In OneByteAsWords the name has no extension and one.dat is still found, so -w changes how the
// file is read and not which extension is added. Its single byte is less than one word, which
// gives the length error. big.dat holds 1,048,561 bytes, one more than SAMPLE_BUFFER_MAX, and so
// gets the memory message.
const LoadCase load_cases[] = {
    {"MissingFile", {}, {"voice"}, open_failed},
    {"EmptyDat", {{"empty.dat", ""}}, {"empty"}, "Error! file length is less than a word.\n"},
    {"OneByteWav", {{"one.wav", "x"}}, {"one.wav"}, "Error! file length is less than a word.\n"},
    {"OneByteAsWords", {{"one.dat", "x"}}, {"-w", "one"}, "Error! file length is less than a word.\n"},
    {"Directory", {{"folder.dat/", ""}}, {"folder"}, open_failed},
    {"DirectoryAsSpelled", {{"FOLDER.DAT/", ""}}, {"folder"}, open_failed},
    {"TooLargeDat", {{"big.dat", std::string(1048561, '\x80')}}, {"big"}, "Error! memory allocation failed.\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, LoaderFailureEndToEnd, testing::ValuesIn(load_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// A file that loads: the size line follows, then playback starts. Whether
// playback itself completes is the machine's concern; the lines up to it are
// checked here, and the lower-case file is found by its upper-cased name.
TEST(LoadedEndToEnd, SizeLineThenPlayback) {
  // An empty size_line marks a file that must fail to load.
  struct Loaded {
    std::string file;
    std::size_t bytes;
    std::vector<std::string> args;
    std::string size_line;
  };
  // The 1001 bytes of Song.Wav make 500 words with the odd byte dropped, and the size line counts
  // them as 1000 bytes. Its argument also differs in case and uses a backslash, so the row covers
  // finding the file by a DOS path. tiny.dat is one byte read as words, hence no samples, and the
  // extra argument x is ignored.
  const Loaded loaded[] = {
      {"samples/voice.dat", 1000, {"-o1", "samples/voice"}, "OK(1000bytes).\n"},
      {"Samples/Song.Wav", 1001, {"-o1", "samples\\song.wav"}, "OK(1000bytes).\n"},
      {"tiny.dat", 1, {"-o1", "-w", "tiny.dat", "x"}, ""},
  };
  for (const Loaded& c : loaded) {
    TempDir dir;
    // The sample's subdirectory has to exist before the file can be written into it.
    std::filesystem::create_directories(std::filesystem::path(dir.file(c.file)).parent_path());
    dir.write(c.file, std::string(c.bytes, '\x80'));
    const RunResult r = run_binary(snrl_binary(), c.args, {.env = {{"SNRL_AUDIO", "none"}}, .cwd = dir.path()});
    if (c.size_line.empty()) {
      EXPECT_EQ(r.out, loading) << c.file;
      // Compared without own_lines, so here a note or hint line would fail the test as well.
      EXPECT_EQ(r.err, "Error! file length is less than a word.\n") << c.file;
      continue;
    }
    const std::string expected = loading + c.size_line + "Playing wave ... ";
    // Only the start is compared, as what follows depends on how playback goes. substr accepts
    // output shorter than expected, which then fails the comparison and shows standard error.
    EXPECT_EQ(r.out.substr(0, expected.size()), expected) << c.file << "\n" << r.err;
  }
}

}  // namespace
