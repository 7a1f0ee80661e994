// Bad input on the built binary, end to end: odd files, long and foreign
// names. Each case wants one clear message, the right status,
// and nothing lost: the folder the run worked in holds exactly what it held
// before (an existing target untouched, no hidden temporary file left behind).
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bad_input_fixture.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

const std::string too_long = "error: wavename is too long.\n";
const std::string open_failed = "Error! file open failed.\n";
const std::string length_failed = "Error! file length is less than a word.\n";
std::string one_byte(const std::string& name) {
  return "note: " + name + " holds 1 byte, and a 16-bit sample takes 2; -d plays it as one 8-bit sample\n";
}
const std::string memory_failed = "Error! memory allocation failed.\n";
const std::string unknown_extension =
    "error: unknown extension.\n"
    "hint: a .DAT file plays as 8-bit and a .WAV file as 16-bit samples; -d or -w plays a file of any other name "
    "as 8-bit or 16-bit\n";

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
    EXPECT_FALSE(has_hidden_entry(dir.path()));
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
    {"EmptyDat", "E.DAT", 0, {"e"}, loading, length_failed + "note: E.DAT is empty\n", 1},
    {"EmptyWav", "e.wav", 0, {"e.wav"}, loading, length_failed + "note: e.wav is empty\n", 1},
    {"OneByteDat", "O.DAT", 1, {"-f44.1", "o"}, played(1), "", 0},
    {"OneByteWav", "O.WAV", 1, {"o.wav"}, loading, length_failed + one_byte("O.WAV"), 1},
    {"OneByteReadAsWords", "o.Dat", 1, {"-w", "o"}, loading, length_failed + one_byte("o.Dat"), 1},
    {"OddDat", "ODD.DAT", 3, {"-f44.1", "odd"}, played(3), "", 0},
    {"OddWav", "ODD.WAV", 3, {"-f44.1", "odd.wav"}, played(2), "", 0},
    // The sample buffer holds at most 1,048,560 (0xFFFF0) samples.
    {"LargestDat", "BIG.DAT", 1048560, {"-f44.1", "-o1", "big"}, played(1048560), "", 0},
    {"OneSampleTooManyDat", "BIG.DAT", 1048561, {"big"}, loading,
     memory_failed + "note: BIG.DAT holds 1048561 8-bit samples; snrl plays at most 1048560\n", 1},
    {"LargestWav", "BIG.WAV", 2097120, {"-f44.1", "-o1", "big.wav"}, played(2097120), "", 0},
    {"LargestWavOddByte", "BIG.WAV", 2097121, {"-f44.1", "-o1", "big.wav"}, played(2097120), "", 0},
    {"OneSampleTooManyWav", "BIG.WAV", 2097122, {"big.wav"}, loading,
     memory_failed + "note: BIG.WAV holds 1048561 16-bit samples; snrl plays at most 1048560\n", 1},
    {"FolderDat", "FOLDER.DAT/", 0, {"folder"}, loading, open_failed + "note: FOLDER.DAT is a folder\n", 1},
    {"FolderWav", "folder.wav/", 0, {"folder.wav"}, loading, open_failed + "note: folder.wav is a folder\n", 1},
    // The name is the folder's, and ".DAT" goes on after its slash.
    {"FolderWithForm", "FOLDER/", 0, {"-d", "folder/"}, loading,
     open_failed + "note: FOLDER/.DAT: No such file or directory\n", 1},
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
  run_and_check(dir, {arg}, {}, "", unknown_extension, 1);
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
         sjis ? open_failed + "note: " + utf8_hiragana + ".dat.DAT: No such file or directory\n" : "", sjis ? 1 : 0});
    // 95 5C is one character under Shift JIS; elsewhere 5C separates, and the
    // name is the folder 95 with ".DAT" in it.
    add("ShiftJisBackslash" + t,
        {"", locale, {{sjis_backslash + ".DAT", 7}, {"\x95/.DAT", 3}}, sjis_backslash, played(sjis ? 7 : 3), "", 0});
    // 83 61 keeps its 'a' under Shift JIS; elsewhere upper-casing makes it
    // 83 41, another file, and the two names differ only in letter case.
    add("ShiftJisLetterSecondByte" + t,
        {"", locale, {{sjis_lower_a + ".DAT", 7}, {sjis_upper_a + ".DAT", 3}}, sjis_lower_a, played(sjis ? 7 : 3),
         sjis ? "" : "note: " + sjis_upper_a + ".DAT is played; " + sjis_lower_a + ".DAT differs from it only in letter case\n",
         0});
    // A lead byte at the very end is a character by itself, until ".DAT"
    // goes on: then it pairs with the dot, as it would on MS-DOS, and the
    // name has no extension to decide the form by.
    add("ShiftJisLoneLeadByte" + t,
        {"", locale, {{"A\x95.DAT", 2}}, "a\x95", sjis ? "" : played(2), sjis ? unknown_extension : "",
         sjis ? 1 : 0});
  }
  for (std::size_t i = 0; i < cases.size(); ++i) cases[i].label = labels[i].c_str();
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Locales, NameCharSet, testing::ValuesIn(all_charset_cases()),
                         [](const auto& p) { return std::string(p.param.label); });

}  // namespace
