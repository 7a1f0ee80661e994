// Splitting, default extension, extension test and upper-casing of wave
// names, in each character set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "wave/wave_name.h"

namespace {

// Runs split_path, add_default_ext, compare_ext and upper_name over tables of names and pins how
// the character set decides whether a byte counts as a separator, a dot or a letter, or belongs to
// a longer character. Splits are checked by expect_split. The two functions that edit a name in
// place work on a zero-filled buffer of WAVE_NAME_SIZE bytes, where the zeros after the copied
// name end the string. Plain ASCII splits run in each set listed here; the other tables name a set
// per row.
const CharSet all_sets[] = {CharSet::single_byte, CharSet::shift_jis, CharSet::utf8};

const char* set_name(CharSet charset) {
  switch (charset) {
    case CharSet::single_byte:
      return "single_byte";
    case CharSet::shift_jis:
      return "shift_jis";
    case CharSet::utf8:
      return "utf8";
  }
  // Reached only by a value outside the enumerators. With no default label in the switch,
  // compilers can still warn when a new set is not handled.
  return "?";
}

// The path is owned but the expected parts are bare pointers, so a string they point into must
// outlive the row.
struct SplitCase {
  std::string path;
  const char* drive;
  const char* directory;
  const char* base;
  const char* extension;
};

// The first four checks compare the parts one by one; the last joins them, which also catches a
// row whose own expected parts don't add up to its path. The trace adds the path and set to any
// failure, since many rows share these lines.
void expect_split(const SplitCase& c, CharSet charset) {
  const PathParts p = split_path(c.path, charset);
  SCOPED_TRACE(testing::Message() << "path \"" << c.path << "\" in " << set_name(charset));
  EXPECT_EQ(p.drive, c.drive);
  EXPECT_EQ(p.directory, c.directory);
  EXPECT_EQ(p.base, c.base);
  EXPECT_EQ(p.extension, c.extension);
  // The parts are pieces of the name, in order, with nothing left out.
  EXPECT_EQ(std::string(p.drive) + std::string(p.directory) + std::string(p.base) + std::string(p.extension),
            c.path);
}

TEST(SplitPath, AsciiNamesAlikeInEverySet) {
  // 72 characters with its two separators. It is a named variable because a row below keeps its
  // c_str() pointer until the loops finish.
  const std::string long_directory = std::string(40, 'D') + "\\" + std::string(30, 'E') + "/";
  // The last slash or backslash ends the directory, and the last dot after it starts the
  // extension, so the dot in DIR.X is not one. A colon makes a drive only as the second byte:
  // "?:X.Y" has one, ":X" does not.
  const SplitCase cases[] = {
      {"A:SONG", "A:", "", "SONG", ""},
      {"DIR.X\\SONG", "", "DIR.X\\", "SONG", ""},
      {"SONG.", "", "", "SONG", "."},
      {"SONG.WAV.DAT", "", "", "SONG.WAV", ".DAT"},
      {".A.B", "", "", ".A", ".B"},
      {".DAT", "", "", "", ".DAT"},
      {"a/b\\c.d", "", "a/b\\", "c", ".d"},
      {"C:\\DIR\\", "C:", "\\DIR\\", "", ""},
      {"A:", "A:", "", "", ""},
      {"", "", "", "", ""},
      {":X", "", "", ":X", ""},
      {"?:X.Y", "?:", "", "X", ".Y"},
      // Parts far beyond the original's 31/9/5-byte buffers stay whole.
      {long_directory + "ABCDEFGHIJKLMNOP.DATAXYZ", "", long_directory.c_str(), "ABCDEFGHIJKLMNOP", ".DATAXYZ"},
  };
  for (CharSet charset : all_sets) {
    for (const SplitCase& c : cases) expect_split(c, charset);
  }
}

TEST(SplitPath, MultiByteCharactersHideSeparatorsAndDots) {
  struct Case {
    CharSet charset;
    SplitCase split;
  };
  // The same bytes split differently by set. In Shift JIS, E5 B0 8F 2E pairs up as E5 B0 and 8F
  // 2E, so the dot is gone and the whole name is the base. Where 95 5C is two single bytes, 5C
  // ends the directory and the base before .DAT is empty.
  const Case cases[] = {
      // Shift JIS 0x95 0x5C: its second byte is a backslash.
      {CharSet::shift_jis, {"\x95\x5C.DAT", "", "", "\x95\x5C", ".DAT"}},
      {CharSet::shift_jis, {"DIR\\\x95\x5C", "", "DIR\\", "\x95\x5C", ""}},
      {CharSet::single_byte, {"\x95\x5C.DAT", "", "\x95\x5C", "", ".DAT"}},
      {CharSet::utf8, {"\x95\x5C.DAT", "", "\x95\x5C", "", ".DAT"}},
      // E5 B0 8F is one kanji in UTF-8; in Shift JIS 0x8F leads a character
      // that would take the dot.
      {CharSet::utf8, {"\xE5\xB0\x8F.dat", "", "", "\xE5\xB0\x8F", ".dat"}},
      {CharSet::single_byte, {"\xE5\xB0\x8F.dat", "", "", "\xE5\xB0\x8F", ".dat"}},
      {CharSet::shift_jis, {"\xE5\xB0\x8F.dat", "", "", "\xE5\xB0\x8F.dat", ""}},
      // A malformed UTF-8 sequence is bytes alone: the dot after it is a dot.
      {CharSet::utf8, {"\xE5\xB0.dat", "", "", "\xE5\xB0", ".dat"}},
      {CharSet::utf8, {"\xC0.dat", "", "", "\xC0", ".dat"}},
      {CharSet::utf8, {"\xF0\x9F\x8E\xB5/x.wav", "", "\xF0\x9F\x8E\xB5/", "x", ".wav"}},
      // A Shift JIS lead byte at the very end is a character by itself.
      {CharSet::shift_jis, {"A.\x81", "", "", "A", ".\x81"}},
      {CharSet::shift_jis, {"\x81/X", "", "", "\x81/X", ""}},
      {CharSet::utf8, {"\x81/X", "", "\x81/", "X", ""}},
      // The drive is two bytes whatever the first is.
      {CharSet::shift_jis, {"\x81:X", "\x81:", "", "X", ""}},
  };
  for (const Case& c : cases) expect_split(c.split, c.charset);
}

// Equal before and after means the name must come through unchanged.
struct NameChange {
  CharSet charset;
  std::string before;
  std::string after;
};

// Returns what the buffer holds even when the extension is refused, so a caller can check that the
// name was left alone. The copy has no bounds check: name must be shorter than WAVE_NAME_SIZE to
// leave room for the terminator.
std::string with_default_ext(const std::string& name, CharSet charset, bool* fitted) {
  char buffer[WAVE_NAME_SIZE] = {};
  std::memcpy(buffer, name.data(), name.size());
  *fitted = add_default_ext(buffer, sizeof buffer, ".DAT", charset);
  return buffer;
}

TEST(AddDefaultExt, OnlyAnEmptyExtensionGetsOne) {
  // A lone dot already counts as an extension, so "SONG." stays. The 123-letter name is the
  // longest that fits: 123 + 4 + the terminator is 128 bytes.
  const NameChange cases[] = {
      {CharSet::single_byte, "SONG", "SONG.DAT"},
      {CharSet::single_byte, "A:SONG", "A:SONG.DAT"},
      {CharSet::single_byte, "DIR.X\\SONG", "DIR.X\\SONG.DAT"},
      {CharSet::single_byte, "SONG.", "SONG."},
      {CharSet::single_byte, "SONG.WAV", "SONG.WAV"},
      {CharSet::single_byte, "SONG.RAWDATA", "SONG.RAWDATA"},
      {CharSet::utf8, "\xE5\xB0\x8F.dat", "\xE5\xB0\x8F.dat"},
      {CharSet::shift_jis, "\xE5\xB0\x8F.dat", "\xE5\xB0\x8F.dat.DAT"},
      {CharSet::shift_jis, "\x95\x5C", "\x95\x5C.DAT"},
      {CharSet::single_byte, std::string(123, 'N'), std::string(123, 'N') + ".DAT"},
  };
  for (const NameChange& c : cases) {
    // Starts as the opposite of the expected answer, so a stale value can't pass. A name that
    // needs no extension must report true as well.
    bool fitted = false;
    EXPECT_EQ(with_default_ext(c.before, c.charset, &fitted), c.after) << c.before;
    EXPECT_TRUE(fitted) << c.before;
  }
}

TEST(AddDefaultExt, RefusesWhatWouldNotFitAndLeavesTheName) {
  // One letter more than the longest name that fits: 124 + 4 + the terminator is 129 bytes.
  const std::string name(124, 'N');
  bool fitted = true;
  EXPECT_EQ(with_default_ext(name, CharSet::single_byte, &fitted), name);
  EXPECT_FALSE(fitted);
}

TEST(CompareExt, WholeExtensionByteForByte) {
  struct Case {
    CharSet charset;
    const char* name;
    const char* ext;
    int result;
  };
  // Results must be exactly -1, 0 or 1, decided by the first differing byte: 'd' (0x64) is above
  // 'D' (0x44), so .dat gives 1. If one extension runs out first, the shorter is lower: .DA gives
  // -1 and .DATA gives 1. A name with no extension also gives -1.
  const Case cases[] = {
      {CharSet::single_byte, "SONG.DAT", ".DAT", 0},
      {CharSet::single_byte, "SONG.DA", ".DAT", -1},
      {CharSet::single_byte, "SONG.DATA", ".DAT", 1},
      {CharSet::single_byte, "SONG.dat", ".DAT", 1},
      {CharSet::single_byte, "SONG.WAV", ".DAT", 1},
      {CharSet::single_byte, "SONG.WAV", ".WAV", 0},
      {CharSet::single_byte, "SONG.ABC", ".DAT", -1},
      {CharSet::single_byte, "SONG", ".DAT", -1},
      {CharSet::single_byte, "SONG.", ".DAT", -1},
      {CharSet::single_byte, "DIR.DAT\\SONG", ".DAT", -1},
      {CharSet::single_byte, "SONG.WAV.DAT", ".DAT", 0},
      {CharSet::single_byte, "SONG.DATAXYZ", ".DATAXYZ", 0},
      // Bytes compare unsigned: 0xE0 is above 'D'.
      {CharSet::single_byte, "SONG.\xE0", ".DAT", 1},
      {CharSet::shift_jis, "SONG.\xE0", ".DAT", 1},
      {CharSet::utf8, "\xE5\xB0\x8F.DAT", ".DAT", 0},
      {CharSet::shift_jis, "\xE5\xB0\x8F.DAT", ".DAT", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_ext(c.name, c.ext, c.charset), c.result) << c.name << " in " << set_name(c.charset);
  }
}

TEST(UpperName, LettersOutsideMultiByteCharacters) {
  // Only a to z change; the neighbours @, [, ` and { stay. The literals are split after \x61
  // because a hex escape takes every hex digit that follows, and the b would be read as part of
  // it.
  const NameChange cases[] = {
      {CharSet::single_byte, "song.dat", "SONG.DAT"},
      {CharSet::shift_jis, "song.dat", "SONG.DAT"},
      {CharSet::utf8, "a:dir\\sub/voice.wav", "A:DIR\\SUB/VOICE.WAV"},
      {CharSet::single_byte, "az@[`{", "AZ@[`{"},
      // 0x83 0x61 is one Shift JIS character; upper-casing its second byte
      // would give 0x83 0x41, another character and another file.
      {CharSet::shift_jis, "\x83\x61" "b.dat", "\x83\x61" "B.DAT"},
      {CharSet::single_byte, "\x83\x61" "b.dat", "\x83\x41" "B.DAT"},
      {CharSet::utf8, "\x83\x61" "b.dat", "\x83\x41" "B.DAT"},
      {CharSet::shift_jis, "a\x81", "A\x81"},
      {CharSet::utf8, "\xC3\xA9t\xC3\xA9.wav", "\xC3\xA9T\xC3\xA9.WAV"},
      {CharSet::shift_jis, "\xC3\xA9t.wav", "\xC3\xA9T.WAV"},
  };
  for (const NameChange& c : cases) {
    // A fresh zeroed buffer per row keeps the tail of a longer earlier name from showing up in a
    // shorter one.
    char buffer[WAVE_NAME_SIZE] = {};
    std::memcpy(buffer, c.before.data(), c.before.size());
    upper_name(buffer, c.charset);
    EXPECT_EQ(std::string(buffer), c.after) << c.before << " in " << set_name(c.charset);
  }
}

}  // namespace
