// Opening wave files by DOS names on the host: case matching per component,
// both separators, and only regular files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "hosts/common/dos_file.h"
#include "support/run_binary.h"

namespace {

// The whole stream, then closes it; "<null>" when there is none.
std::string contents(std::FILE* file) {
  if (!file) return "<null>";
  std::string text;
  for (int c; (c = std::getc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

class DosOpenTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.file("samples/Sub"));
    dir.write("samples/voice.dat", "voice");
    dir.write("samples/Sub/Mixed.Wav", "mixed");
    dir.write("samples/Two.dat", "upper T");
    dir.write("samples/two.dat", "lower t");
    dir.write("samples/EXACT.DAT", "exact");
    dir.write("samples/exact.dat", "exact lower");
    std::filesystem::create_directories(dir.file("samples/folder.dat"));
  }

  std::string open(const std::string& relative, CharSet charset = CharSet::utf8) {
    return contents(files.open_read((dir.path() + "/" + relative).c_str(), charset));
  }

  TempDir dir;
  DosFiles files;
};

TEST_F(DosOpenTest, MatchesEachComponentRegardlessOfCase) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"samples/voice.dat", "voice"},
      {"SAMPLES/VOICE.DAT", "voice"},
      {"SAMPLES\\VOICE.DAT", "voice"},
      {"Samples\\sub\\MIXED.WAV", "mixed"},
      {"samples//voice.dat", "voice"},
      {"SAMPLES/./SUB/../VOICE.DAT", "voice"},
      // Several entries differ only in case: the exact spelling first, else
      // the first in byte order ('T' before 't').
      {"SAMPLES/EXACT.DAT", "exact"},
      {"SAMPLES/exact.dat", "exact lower"},
      {"SAMPLES/TWO.DAT", "upper T"},
      {"SAMPLES/two.dat", "lower t"},
      {"SAMPLES/MISSING.DAT", "<null>"},
      {"NOWHERE/VOICE.DAT", "<null>"},
      {"SAMPLES/VOICE.DAT/X", "<null>"},
      // A directory is not a wave file, however it is found.
      {"SAMPLES/FOLDER.DAT", "<null>"},
      {"samples", "<null>"},
      {"SAMPLES/", "<null>"},
  };
  for (const Case& c : cases) EXPECT_EQ(open(c.name), c.expected) << c.name;
}

TEST_F(DosOpenTest, RelativeNamesStartAtTheWorkingDirectory) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.file("samples"));
  const std::string found = contents(files.open_read("SUB\\MIXED.WAV", CharSet::utf8));
  const std::string parent = contents(files.open_read("..\\SAMPLES\\VOICE.DAT", CharSet::utf8));
  std::filesystem::current_path(before);
  EXPECT_EQ(found, "mixed");
  EXPECT_EQ(parent, "voice");
}

TEST_F(DosOpenTest, RefusesDrivesEmptyNamesAndFifosWithoutBlocking) {
  EXPECT_EQ(contents(files.open_read("", CharSet::utf8)), "<null>");
  EXPECT_EQ(contents(files.open_read("A:VOICE.DAT", CharSet::utf8)), "<null>");
  ASSERT_EQ(mkfifo(dir.file("samples/pipe.dat").c_str(), 0600), 0);
  EXPECT_EQ(open("SAMPLES/PIPE.DAT"), "<null>");
}

TEST_F(DosOpenTest, ShiftJisSecondBytesAreNeitherSeparatorsNorLetters) {
  // 0x95 0x5C is one character whose second byte is a backslash; 0x83 0x61
  // one whose second byte is 'a'.
  std::filesystem::create_directories(dir.file("\x95\x5C"));
  dir.write("\x95\x5C/a.dat", "kanji folder");
  dir.write("\x83\x61.dat", "kana");
  EXPECT_EQ(open("\x95\x5C/A.DAT", CharSet::shift_jis), "kanji folder");
  EXPECT_EQ(open("\x95\x5C/A.DAT", CharSet::single_byte), "<null>");
  EXPECT_EQ(open("\x83\x61.DAT", CharSet::shift_jis), "kana");
  EXPECT_EQ(open("\x83\x41.DAT", CharSet::shift_jis), "<null>");
  EXPECT_EQ(open("\x83\x41.DAT", CharSet::single_byte), "kana");
}

}  // namespace
