// Bad input on the built binary, end to end: odd files, long and foreign
// names, every bad setting, outputs that cannot be written and signals in
// the middle of a run. Each case wants one clear message, the right status,
// and nothing lost: the folder the run worked in holds exactly what it held
// before (an existing target untouched, no hidden .snrl-XXXXXX left behind).
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

const std::string loading = "Loading wave ... ";
const std::string playing = "Playing wave ... ";
const std::string too_long = "error: wavename is too long.\n";
const std::string open_failed = "Error! file open failed.\n";
const std::string length_failed = "Error! file length is less than a word.\n";
const std::string memory_failed = "Error! memory allocation failed.\n";

// The existing output file every case protects.
const char* const TARGET = "keep.wav";
const std::string target_bytes = "an existing file the run must not touch\n";

std::string loaded(long bytes) { return loading + "OK(" + std::to_string(bytes) + "bytes).\n"; }
std::string played(long bytes) { return loaded(bytes) + playing + "END.\n"; }

// Bytes that are neither silence nor a pattern a coder folds away.
std::string noise(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// Every entry under root, files with their bytes, folders marked.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const std::string& root) {
  Snapshot s;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(e.path(), root).string();
    s[name] = e.is_directory() ? std::string("<folder>") : read_file(e.path().string());
  }
  return s;
}

// Names of entries that differ between two snapshots, for the message.
std::string differences(const Snapshot& before, const Snapshot& after) {
  std::string d;
  for (const auto& [name, bytes] : after) {
    auto it = before.find(name);
    if (it == before.end()) d += " new:" + name;
    else if (it->second != bytes) d += " changed:" + name;
  }
  for (const auto& [name, bytes] : before) {
    if (!after.count(name)) d += " gone:" + name;
  }
  return d;
}

bool has_temporary(const std::string& folder) {
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().starts_with(".snrl-")) return true;
  }
  return false;
}

// An error message is one line starting "error: " or "Error! ".
void expect_one_error_line(const std::string& err) {
  EXPECT_TRUE(err.starts_with("error: ") || err.starts_with("Error! ")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(err.ends_with("\n")) << err;
}

// Runs snrl in dir with the given arguments and settings on top of
// SNRL_AUDIO=keep.wav (an existing file). A failed run must leave dir
// exactly as it was; a successful one replaces keep.wav with a RIFF file and
// leaves no temporary behind.
RunResult run_and_check(const TempDir& dir, const std::vector<std::string>& args,
                        std::vector<std::pair<std::string, std::string>> env, const std::string& out,
                        const std::string& err, int status) {
  dir.write(TARGET, target_bytes);
  const Snapshot before = snapshot(dir.path());
  env.insert(env.begin(), {"SNRL_AUDIO", TARGET});
  const RunResult r = run_binary(snrl_binary(), args, {.env = env, .cwd = dir.path()});
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(r.status, status);
  EXPECT_EQ(r.signal, 0);
  if (status != 0) {
    EXPECT_TRUE(before == snapshot(dir.path())) << "left changed:" << differences(before, snapshot(dir.path()));
  } else {
    EXPECT_TRUE(read_file(dir.file(TARGET)).starts_with("RIFF"));
    EXPECT_FALSE(has_temporary(dir.path()));
  }
  return r;
}

// ---- Files ---------------------------------------------------------------

struct FileCase {
  const char* label;
  const char* file;  // created with size bytes of noise; a trailing '/' makes a folder
  std::size_t size;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.label; }

class BadFile : public testing::TestWithParam<FileCase> {};

TEST_P(BadFile, MessageStatusAndNothingLost) {
  const FileCase& c = GetParam();
  TempDir dir;
  if (std::string(c.file).ends_with("/")) {
    fs::create_directories(dir.file(c.file));
  } else {
    dir.write(c.file, noise(c.size));
  }
  run_and_check(dir, c.args, {}, c.out, c.err, c.status);
}

const FileCase file_cases[] = {
    {"EmptyDat", "E.DAT", 0, {"e"}, loading, length_failed, 1},
    {"EmptyWav", "E.WAV", 0, {"e.wav"}, loading, length_failed, 1},
    {"OneByteDat", "O.DAT", 1, {"-f44.1", "o"}, played(1), "", 0},
    {"OneByteWav", "O.WAV", 1, {"o.wav"}, loading, length_failed, 1},
    {"OneByteReadAsWords", "O.DAT", 1, {"-w", "o"}, loading, length_failed, 1},
    {"OddDat", "ODD.DAT", 3, {"-f44.1", "odd"}, played(3), "", 0},
    {"OddWav", "ODD.WAV", 3, {"-f44.1", "odd.wav"}, played(2), "", 0},
    // The sample buffer holds at most 1,048,560 (0xFFFF0) samples.
    {"LargestDat", "BIG.DAT", 1048560, {"-f44.1", "-o1", "big"}, played(1048560), "", 0},
    {"OneSampleTooManyDat", "BIG.DAT", 1048561, {"big"}, loading, memory_failed, 1},
    {"LargestWav", "BIG.WAV", 2097120, {"-f44.1", "-o1", "big.wav"}, played(2097120), "", 0},
    {"LargestWavOddByte", "BIG.WAV", 2097121, {"-f44.1", "-o1", "big.wav"}, played(2097120), "", 0},
    {"OneSampleTooManyWav", "BIG.WAV", 2097122, {"big.wav"}, loading, memory_failed, 1},
    {"FolderDat", "FOLDER.DAT/", 0, {"folder"}, loading, open_failed, 1},
    {"FolderWav", "folder.wav/", 0, {"folder.wav"}, loading, open_failed, 1},
    {"FolderWithForm", "FOLDER/", 0, {"-d", "folder/"}, loading, open_failed, 1},
};

INSTANTIATE_TEST_SUITE_P(Files, BadFile, testing::ValuesIn(file_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// ---- Name lengths --------------------------------------------------------

struct NameCase {
  const char* label;
  std::string arg;
  bool plays;  // else refused as too long
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

std::string upper(std::string s) {
  for (char& ch : s) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return s;
}

class NameLength : public testing::TestWithParam<NameCase> {};

// A name that fits is opened whole (the file exists under exactly that long
// name); one that does not is refused before anything is opened.
TEST_P(NameLength, WholeNameOrRefused) {
  const NameCase& c = GetParam();
  TempDir dir;
  std::string on_disk = upper(c.arg);
  if (on_disk.find('.', on_disk.rfind('/') + 1) == std::string::npos) on_disk += ".DAT";
  if (on_disk.find('/') != std::string::npos && on_disk.size() < 255 + 10) {
    fs::create_directories(dir.file(on_disk.substr(0, on_disk.rfind('/'))));
  }
  if (c.plays) dir.write(on_disk, "\x80\x81\x7f");
  if (c.plays) {
    run_and_check(dir, {"-f44.1", c.arg}, {}, played(3), "", 0);
  } else {
    run_and_check(dir, {c.arg}, {}, "", too_long, 1);
  }
}

std::string n(std::size_t count) { return std::string(count, 'n'); }

const NameCase name_cases[] = {
    // 123 bytes get ".DAT" and make 127; one more does not fit.
    {"NoExtension123", n(123), true},
    {"NoExtension124", n(124), false},
    {"NoExtension127", n(127), false},
    {"NoExtension128", n(128), false},
    {"NoExtension300", n(300), false},
    {"Extension123", n(119) + ".dat", true},
    {"Extension124", n(120) + ".dat", true},
    {"Extension127", n(123) + ".dat", true},
    {"Extension128", n(124) + ".dat", false},
    {"Extension300", n(296) + ".dat", false},
    // Folder and base name far longer than DOS's 31 and 9 bytes.
    {"LongFolder127", std::string(100, 'f') + "/" + n(22) + ".dat", true},
};

INSTANTIATE_TEST_SUITE_P(Names, NameLength, testing::ValuesIn(name_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// The long extension is not .DAT or .WAV: it is refused as unknown, not cut
// to a known one; with -d the whole name is opened.
TEST(NameLength, LongExtensionIsSeenWhole) {
  TempDir dir;
  const std::string arg = n(100) + ".dat" + std::string(22, 'x');
  run_and_check(dir, {arg}, {}, "", "error: unknown extension.\n", 1);
  dir.write(upper(arg), "\x80");
  run_and_check(dir, {"-f44.1", "-d", arg}, {}, played(1), "", 0);
}

// ---- Character sets ------------------------------------------------------

const char* const SJIS_LOCALE = "ja_JP.SJIS";

bool locale_is_shift_jis(const char* name) {
  locale_t loc = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
  if (!loc) return false;
  const std::string codeset = nl_langinfo_l(CODESET, loc);
  freelocale(loc);
  return codeset == "SHIFT_JIS" || codeset == "SJIS" || codeset == "CP932";
}

struct CharSetCase {
  const char* label;
  const char* locale;
  std::vector<std::pair<std::string, std::size_t>> files;  // name (folders made as needed), size
  std::string arg;
  std::string out;
  std::string err;
  int status;
};

void PrintTo(const CharSetCase& c, std::ostream* os) { *os << c.label; }

class NameCharSet : public testing::TestWithParam<CharSetCase> {};

TEST_P(NameCharSet, OpensTheFileTheLocaleNames) {
  const CharSetCase& c = GetParam();
  if (std::string(c.locale) == SJIS_LOCALE && !locale_is_shift_jis(SJIS_LOCALE)) {
    GTEST_SKIP() << "no Shift JIS locale " << SJIS_LOCALE
                 << " here; make it with Debian's locales package: localedef -i ja_JP -f SHIFT_JIS ja_JP.SJIS";
  }
  TempDir dir;
  for (const auto& [name, size] : c.files) {
    fs::create_directories(fs::path(dir.file(name)).parent_path());
    dir.write(name, std::string(size, '\x80'));
  }
  run_and_check(dir, {"-f44.1", c.arg}, {{"LC_ALL", c.locale}}, c.out, c.err, c.status);
}

// In UTF-8 a kanji E9 9F B3 and a hiragana E3 81 82. In Shift JIS a kanji
// 95 5C, its second byte the backslash, and two katakana 83 41 and 83 61,
// whose second bytes are 'A' and 'a'.
const std::string utf8_kanji = "\xE9\x9F\xB3";
const std::string utf8_hiragana = "\xE3\x81\x82";
const std::string sjis_backslash = "\x95\x5C";
const std::string sjis_lower_a = "\x83\x61";
const std::string sjis_upper_a = "\x83\x41";

// Labels carry the locale, so they are built here and kept for the run.
std::vector<CharSetCase> all_charset_cases() {
  static std::vector<std::string> labels;
  std::vector<CharSetCase> cases;
  auto add = [&](std::string label, CharSetCase c) {
    labels.push_back(std::move(label));
    cases.push_back(std::move(c));
  };
  const std::pair<const char*, const char*> locales[] = {{"C", "C"}, {"C.UTF-8", "Utf8"}, {SJIS_LOCALE, "ShiftJis"}};
  for (const auto& [locale, tag] : locales) {
    const bool sjis = std::string(locale) == SJIS_LOCALE;
    const std::string t = tag;
    add("Utf8KanjiDat" + t,
        {"", locale, {{utf8_kanji + ".dat", 5}}, utf8_kanji + ".dat", played(5), "", 0});
    add("Utf8KanjiNoExtension" + t, {"", locale, {{utf8_kanji + ".DAT", 6}}, utf8_kanji, played(6), "", 0});
    // Under Shift JIS, E3 81 and 82 2E pair up and swallow the dot: the name
    // has no extension, gets ".DAT" and names no file. The other locales see
    // the dot.
    add("Utf8HiraganaDat" + t,
        {"", locale, {{utf8_hiragana + ".dat", 4}}, utf8_hiragana + ".dat", sjis ? loading : played(4),
         sjis ? open_failed : "", sjis ? 1 : 0});
    // 95 5C is one character under Shift JIS; elsewhere 5C separates, and the
    // name is the folder 95 with ".DAT" in it.
    add("ShiftJisBackslash" + t,
        {"", locale, {{sjis_backslash + ".DAT", 7}, {"\x95/.DAT", 3}}, sjis_backslash, played(sjis ? 7 : 3), "", 0});
    // 83 61 keeps its 'a' under Shift JIS; elsewhere upper-casing makes it
    // 83 41, another file.
    add("ShiftJisLetterSecondByte" + t,
        {"", locale, {{sjis_lower_a + ".DAT", 7}, {sjis_upper_a + ".DAT", 3}}, sjis_lower_a, played(sjis ? 7 : 3), "",
         0});
    // A lead byte at the very end is a character by itself, until ".DAT"
    // goes on: then it pairs with the dot, as it would on MS-DOS, and the
    // name has no extension to decide the form by.
    add("ShiftJisLoneLeadByte" + t,
        {"", locale, {{"A\x95.DAT", 2}}, "a\x95", sjis ? "" : played(2), sjis ? "error: unknown extension.\n" : "",
         sjis ? 1 : 0});
  }
  for (std::size_t i = 0; i < cases.size(); ++i) cases[i].label = labels[i].c_str();
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Locales, NameCharSet, testing::ValuesIn(all_charset_cases()),
                         [](const auto& p) { return std::string(p.param.label); });

// ---- Settings ------------------------------------------------------------

struct SettingCase {
  const char* label;
  const char* variable;
  std::string value;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.label; }

class BadSetting : public testing::TestWithParam<SettingCase> {};

// Settings are read when the machine is made, after the wave has loaded:
// the size line is out, then one line naming the variable, and no sound
// file (nor trace) is made.
TEST_P(BadSetting, OneLineNamingTheVariable) {
  const SettingCase& c = GetParam();
  TempDir dir;
  dir.write("A.DAT", noise(100));
  const Snapshot before = snapshot(dir.path());
  std::vector<std::pair<std::string, std::string>> env{{"SNRL_AUDIO", "new.wav"}, {"SDL_AUDIODRIVER", "dummy"}};
  if (std::string(c.variable) == "SNRL_AUDIO") env.clear();
  env.emplace_back(c.variable, c.value);
  if (std::string(c.label) == "AudioDriverMissing") env.emplace_back("SDL_AUDIODRIVER", "nosuchdriver");
  const RunResult r = run_binary(snrl_binary(), {"a"}, {.env = env, .cwd = dir.path()});
  EXPECT_EQ(r.out, loaded(100) + playing);
  expect_one_error_line(r.err);
  EXPECT_TRUE(r.err.starts_with("error: ")) << r.err;
  EXPECT_NE(r.err.find(c.variable), std::string::npos) << r.err;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.signal, 0);
  EXPECT_TRUE(before == snapshot(dir.path())) << "left changed:" << differences(before, snapshot(dir.path()));
}

const SettingCase setting_cases[] = {
    {"AudioEmpty", "SNRL_AUDIO", ""},
    {"AudioUnknownWord", "SNRL_AUDIO", "speaker"},
    {"AudioCapitalWord", "SNRL_AUDIO", "DEVICE"},
    {"AudioTrailingSpace", "SNRL_AUDIO", "none "},
    {"AudioDeviceNoName", "SNRL_AUDIO", "device:"},
    {"AudioDeviceMissing", "SNRL_AUDIO", "device:no such device"},
    {"AudioDriverMissing", "SNRL_AUDIO", "device"},
    {"AudioOtherExtension", "SNRL_AUDIO", "out.mp3"},
    {"AudioCapitalWav", "SNRL_AUDIO", "OUT.WAV"},
    {"AudioCapitalFlac", "SNRL_AUDIO", "out.FLAC"},
    {"AudioOnlyExtension", "SNRL_AUDIO", ".wav"},
    {"AudioOnlyExtensionInFolder", "SNRL_AUDIO", "sub/.flac"},
    {"ClockEmpty", "SNRL_CLOCK", ""},
    {"ClockNear", "SNRL_CLOCK", "2.4577"},
    {"ClockWhole", "SNRL_CLOCK", "2"},
    {"ClockTrailingZero", "SNRL_CLOCK", "2.45760"},
    {"ClockHertz", "SNRL_CLOCK", "2457600"},
    {"RateEmpty", "SNRL_RATE", ""},
    {"RateLow", "SNRL_RATE", "7999"},
    {"RateHigh", "SNRL_RATE", "192001"},
    {"RateSuffix", "SNRL_RATE", "48k"},
    {"RateNegative", "SNRL_RATE", "-1"},
    {"RatePlus", "SNRL_RATE", "+48000"},
    {"RateExponent", "SNRL_RATE", "1e4"},
    {"RateFraction", "SNRL_RATE", "48000.0"},
    {"RateSpace", "SNRL_RATE", " 48000"},
    {"RateHugeDigits", "SNRL_RATE", "99999999999999999999999999999948000"},
    {"RateWrapsTo48000", "SNRL_RATE", "4295015296"},  // 2^32 + 48000 would wrap in 32 bits
    {"TraceEmpty", "SNRL_TRACE", ""},
    {"TraceMissingFolder", "SNRL_TRACE", "nosuch/trace.txt"},
    {"TraceFolder", "SNRL_TRACE", "."},
    {"TraceUnderAFile", "SNRL_TRACE", "A.DAT/trace.txt"},
};

INSTANTIATE_TEST_SUITE_P(Settings, BadSetting, testing::ValuesIn(setting_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// ---- Outputs that would destroy another file ------------------------------

struct ClobberCase {
  const char* label;
  const char* wave;  // the file on disk, played by its name
  std::vector<std::pair<std::string, std::string>> env;
  std::string err;
};

void PrintTo(const ClobberCase& c, std::ostream* os) { *os << c.label; }

class Clobbering : public testing::TestWithParam<ClobberCase> {};

// The wave is read before the machine starts, so an output over it would
// replace the only copy; the trace over the sound file would do the same to
// an existing target; and a trace must not be emptied by a run that fails to
// open its sound.
TEST_P(Clobbering, RefusedAndEveryFileKept) {
  const ClobberCase& c = GetParam();
  TempDir dir;
  dir.write(c.wave, noise(100));
  dir.write(TARGET, target_bytes);
  dir.write("trace.txt", "an earlier trace\n");
  const Snapshot before = snapshot(dir.path());
  const RunResult r = run_binary(snrl_binary(), {"-d", c.wave}, {.env = c.env, .cwd = dir.path()});
  EXPECT_EQ(r.out, loaded(100) + playing);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(before == snapshot(dir.path())) << "left changed:" << differences(before, snapshot(dir.path()));
}

const ClobberCase clobber_cases[] = {
    {"TraceOverTheWave", "a.dat", {{"SNRL_AUDIO", "none"}, {"SNRL_TRACE", "a.dat"}},
     "error: SNRL_TRACE=a.dat is the wave being played; name another file.\n"},
    {"SoundOverTheWave", "song.wav", {{"SNRL_AUDIO", "song.wav"}},
     "error: SNRL_AUDIO=song.wav is the wave being played; name another file.\n"},
    {"SoundOverTheWaveByAnotherName", "song.wav", {{"SNRL_AUDIO", "./song.wav"}},
     "error: SNRL_AUDIO=./song.wav is the wave being played; name another file.\n"},
    {"TraceOverTheSound", "a.dat", {{"SNRL_AUDIO", TARGET}, {"SNRL_TRACE", TARGET}},
     std::string("error: SNRL_TRACE and SNRL_AUDIO name the same file (") + TARGET + ").\n"},
    {"TraceKeptWhenTheDeviceFails", "a.dat",
     {{"SNRL_AUDIO", "device"}, {"SDL_AUDIODRIVER", "nosuchdriver"}, {"SNRL_TRACE", "trace.txt"}},
     "error: no audio device could be opened (Audio target 'nosuchdriver' not available); SNRL_AUDIO=FILE.wav "
     "writes a file instead.\n"},
};

INSTANTIATE_TEST_SUITE_P(Outputs, Clobbering, testing::ValuesIn(clobber_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// ---- Outputs that cannot be written ----------------------------------------

struct OutputCase {
  const char* label;
  std::string target;  // SNRL_AUDIO, relative to the run's folder unless absolute
  std::uint64_t file_size_limit = 0;
  bool needs_non_root = false;  // a permission case that root would pass
};

// A target that cannot be opened is refused as the machine starts; a write
// that fails later is reported when the machine's time ends, after the
// playback's own last word.
bool fails_at_end(const OutputCase& c) { return c.file_size_limit != 0; }

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.label; }

class UnwritableOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(UnwritableOutput, RefusedAndTargetKept) {
  const OutputCase& c = GetParam();
  if (c.needs_non_root && geteuid() == 0) GTEST_SKIP() << "root writes through permission bits";
  TempDir dir;
  // Four seconds of noise: several write batches of the WAV file.
  dir.write("A.DAT", noise(88200));
  fs::create_directories(dir.file("out.wav"));  // a folder where a file is named
  fs::create_directories(dir.file("locked"));
  dir.write("locked/" + std::string(TARGET), target_bytes);
  dir.write("readonly.wav", target_bytes);
  dir.write(TARGET, target_bytes);
  dir.write("keep.flac", target_bytes);
  fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(dir.file("readonly.wav"), fs::perms::owner_read);
  const Snapshot before = snapshot(dir.path());

  const RunResult r = run_binary(snrl_binary(), {"a"},
                                 {.env = {{"SNRL_AUDIO", c.target}},
                                  .cwd = dir.path(),
                                  .file_size_limit = c.file_size_limit});
  EXPECT_EQ(r.out, loaded(88200) + playing + (fails_at_end(c) ? "END.\n" : ""));
  expect_one_error_line(r.err);
  EXPECT_TRUE(r.err.starts_with("error: cannot write " + c.target + ": ")) << r.err;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.signal, 0);
  EXPECT_TRUE(before == snapshot(dir.path())) << "left changed:" << differences(before, snapshot(dir.path()));
}

const OutputCase output_cases[] = {
    {"MissingFolder", "nosuch/out.wav"},
    {"FolderIsAFile", "A.DAT/out.wav"},
    {"TargetIsAFolder", "out.wav"},
    {"UnderProc", "/proc/snrl-test.wav"},
    {"UnderSys", "/sys/snrl-test.flac"},
    {"FullDiskWav", TARGET, 16384},
    {"FullDiskFlac", "keep.flac", 512},  // FLAC of near silence is tiny: a small limit
    {"FullDiskAtOnce", TARGET, 1},
    {"ReadOnlyFolder", "locked/keep.wav", 0, true},
    {"ReadOnlyTarget", "readonly.wav", 0, true},
};

INSTANTIATE_TEST_SUITE_P(Targets, UnwritableOutput, testing::ValuesIn(output_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// ---- Signals ---------------------------------------------------------------

struct SignalCase {
  const char* label;
  int sig;
  bool device;  // else a file render
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.label; }

class Interrupted : public testing::TestWithParam<SignalCase> {};

// The largest wave at 1 kHz renders over a thousand seconds of sound, far
// longer than the wait for the temporary file (or, on the device, for the
// trace to show playback under way).
TEST_P(Interrupted, EndsByTheSignalAndKeepsTheTarget) {
  const SignalCase& c = GetParam();
  TempDir dir;
  dir.write("BIG.DAT", noise(1048560));
  dir.write(TARGET, target_bytes);
  const Snapshot before = snapshot(dir.path());
  const std::string trace = dir.path() + "-trace.txt";  // beside the folder, so the snapshot ignores it
  std::vector<std::pair<std::string, std::string>> env{{"SNRL_AUDIO", TARGET}};
  if (c.device) env = {{"SNRL_AUDIO", "device"}, {"SDL_AUDIODRIVER", "dummy"}, {"SNRL_TRACE", trace}};

  RunningBinary run(snrl_binary(), {"-f1.0", "big"}, {.env = env, .cwd = dir.path(), .timeout_seconds = 30});
  const bool started = run.wait_until(
      [&] {
        if (c.device) {
          std::error_code ec;
          return fs::file_size(trace, ec) > 0 && !ec;
        }
        // The output is written to a file with no name until it is done.
        return unnamed_file_in(run.pid(), dir.path()) != "";
      },
      10000);
  ASSERT_TRUE(started) << "the run did not get under way";
  run.send_signal(c.sig);
  const RunResult r = run.finish();
  fs::remove(trace);
  EXPECT_EQ(r.signal, c.sig) << "status " << r.status << ": " << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(before == snapshot(dir.path())) << "left changed:" << differences(before, snapshot(dir.path()));
}

const SignalCase signal_cases[] = {
    {"FileSigint", SIGINT, false},
    {"FileSigterm", SIGTERM, false},
    {"DeviceSigint", SIGINT, true},
    {"DeviceSigterm", SIGTERM, true},
};

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::ValuesIn(signal_cases),
                         [](const auto& p) { return std::string(p.param.label); });

}  // namespace
