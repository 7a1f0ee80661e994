// File output: what reaches the file, and when the target changes.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <unistd.h>

#include "sound_fixture.h"
#include "support/run_binary.h"

namespace {

struct RoundTrip {
  const char* label;
  const char* name;
  int major;
  std::uint32_t rate;
  std::uint32_t clock_hz;
  std::uint32_t period;  // clocks per sample period of the playback
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.label; }

class FileRoundTrip : public testing::TestWithParam<RoundTrip> {};

// The file holds exactly the synthesis's samples, although the output
// renders in its own chunks and the reference in one go.
TEST_P(FileRoundTrip, HoldsTheSynthesisOutputSampleForSample) {
  const RoundTrip& c = GetParam();
  TempDir dir;
  const std::string path = dir.file(c.name);
  const std::uint64_t periods = c.clock_hz / c.period / 2;  // half a second

  std::string error;
  auto sound = open_sound_output(file_settings(path, c.rate, c.clock_hz), error);
  ASSERT_TRUE(sound) << error;
  ASSERT_TRUE(play_periods(*sound, periods, c.period, error)) << error;
  ASSERT_TRUE(sound->finish(end_clock(periods, c.period), error)) << error;

  AudioFile got = read_audio(path);
  ASSERT_TRUE(got.ok);
  EXPECT_EQ(got.format, c.major | SF_FORMAT_PCM_16);
  EXPECT_EQ(got.rate, static_cast<int>(c.rate));
  EXPECT_EQ(got.channels, 1);
  std::vector<std::int16_t> want = synth_reference(periods, c.period, c.clock_hz, c.rate);
  ASSERT_EQ(got.samples.size(), want.size());
  EXPECT_TRUE(got.samples == want);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FileRoundTrip,
    testing::Values(RoundTrip{"Wav48k", "out.wav", SF_FORMAT_WAV, 48000, 2457600, 56},
                    RoundTrip{"Flac48k", "out.flac", SF_FORMAT_FLAC, 48000, 2457600, 111},
                    RoundTrip{"UpperCaseWav44k", "OUT.WAV", SF_FORMAT_WAV, 44100, 1996800, 91},
                    RoundTrip{"MixedCaseFlac8k", "Out.Flac", SF_FORMAT_FLAC, 8000, 1996800, 45},
                    RoundTrip{"Wav192kSlowWave", "hi.wav", SF_FORMAT_WAV, 192000, 2457600, 2458}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// Changes pile up when the machine runs long between advances (a wave that
// never ends a chunk): they reach the file all the same.
TEST(FileSound, ChangesWithoutAdvancesReachTheFile) {
  TempDir dir;
  const std::string path = dir.file("burst.wav");
  const std::uint64_t periods = 30000;  // 90,000 changes with no advance
  std::string error;
  auto sound = open_sound_output(file_settings(path), error);
  ASSERT_TRUE(sound) << error;
  for (std::uint64_t k = 0; k < periods; ++k) ASSERT_TRUE(apply_period(*sound, k, 56, error)) << error;
  ASSERT_TRUE(sound->finish(end_clock(periods, 56), error)) << error;

  AudioFile got = read_audio(path);
  ASSERT_TRUE(got.ok);
  EXPECT_TRUE(got.samples == synth_reference(periods, 56, 2457600, 48000));
}

// An empty playback (finish at once) still makes a valid file.
TEST(FileSound, FinishAtOnceWritesAValidFile) {
  TempDir dir;
  std::string error;
  auto sound = open_sound_output(file_settings(dir.file("empty.wav")), error);
  ASSERT_TRUE(sound) << error;
  ASSERT_TRUE(sound->finish(0, error)) << error;
  AudioFile got = read_audio(dir.file("empty.wav"));
  EXPECT_TRUE(got.ok);
  EXPECT_TRUE(got.samples.empty());
}

class TargetReplacement : public testing::TestWithParam<bool> {};

// Until finish, the target is untouched (or absent) and the audio sits in
// an unnamed file in its folder, seen only through the descriptor; after
// finish only the complete target remains.
TEST_P(TargetReplacement, TargetChangesOnlyAtFinish) {
  const bool existing = GetParam();
  TempDir dir;
  const std::string path = dir.file("song.wav");
  if (existing) dir.write("song.wav", "old contents");

  std::string error;
  auto sound = open_sound_output(file_settings(path), error);
  ASSERT_TRUE(sound) << error;
  ASSERT_TRUE(play_periods(*sound, 60000, 56, error)) << error;  // 1.4 s

  EXPECT_EQ(list_folder(dir.path()), existing ? std::vector<std::string>{"song.wav"} : std::vector<std::string>{});
  const std::string temp = unnamed_file_in(getpid(), dir.path());
  ASSERT_NE(temp, "") << "no unnamed file open in the folder";
  // The samples go out while the machine runs, a batch at a time.
  struct stat st {};
  ASSERT_EQ(stat(temp.c_str(), &st), 0);
  EXPECT_GT(st.st_size, 40000) << "the samples go out while the machine runs";
  if (existing) {
    EXPECT_EQ(read_file(path), "old contents");
  }

  ASSERT_TRUE(sound->finish(end_clock(60000, 56), error)) << error;
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"song.wav"});
  EXPECT_EQ(unnamed_file_in(getpid(), dir.path()), "");
  EXPECT_EQ(read_file(path).substr(0, 4), "RIFF");
}

INSTANTIATE_TEST_SUITE_P(Target, TargetReplacement, testing::Bool(),
                         [](const auto& case_info) { return case_info.param ? "Existing" : "New"; });

// Abandoning, explicitly or by dropping the output unfinished, removes the
// temporary file and leaves an existing target as it was.
TEST(FileSound, AbandonLeavesTheTargetAsItWas) {
  for (bool explicit_abandon : {true, false}) {
    SCOPED_TRACE(explicit_abandon ? "abandon()" : "destroyed unfinished");
    TempDir dir;
    dir.write("keep.flac", "old");
    std::string error;
    auto sound = open_sound_output(file_settings(dir.file("keep.flac")), error);
    ASSERT_TRUE(sound) << error;
    ASSERT_TRUE(play_periods(*sound, 5000, 56, error)) << error;
    ASSERT_NE(unnamed_file_in(getpid(), dir.path()), "");
    if (explicit_abandon) sound->abandon();
    sound.reset();
    EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"keep.flac"});
    EXPECT_EQ(unnamed_file_in(getpid(), dir.path()), "") << "the file is still open";
    EXPECT_EQ(read_file(dir.file("keep.flac")), "old");
  }
}

// A replaced file keeps its permission bits; a new one gets the umask's.
TEST(FileSound, ReplacedFileKeepsItsMode) {
  TempDir dir;
  const std::string path = dir.write("mode.wav", "old");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  std::string error;
  auto sound = open_sound_output(file_settings(path), error);
  ASSERT_TRUE(sound) << error;
  ASSERT_TRUE(sound->finish(1000, error)) << error;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Writing through a symbolic link replaces the file it names; the link stays.
TEST(FileSound, SymlinkTargetReplacesTheLinkedFile) {
  TempDir dir;
  dir.write("real.wav", "old");
  ASSERT_EQ(symlink("real.wav", dir.file("link.wav").c_str()), 0);
  std::string error;
  auto sound = open_sound_output(file_settings(dir.file("link.wav")), error);
  ASSERT_TRUE(sound) << error;
  ASSERT_TRUE(sound->finish(1000, error)) << error;
  struct stat st {};
  ASSERT_EQ(lstat(dir.file("link.wav").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(dir.file("real.wav")).substr(0, 4), "RIFF");
}

struct OpenFailure {
  const char* label;
  const char* target;  // inside the test folder
  const char* reason;  // part of the message
};

void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.label; }

class FileOpenFailure : public testing::TestWithParam<OpenFailure> {};

// A target that cannot be written is refused at open with one line naming
// it and why, and nothing is created.
TEST_P(FileOpenFailure, RefusedAtOpenWithOneLine) {
  const OpenFailure& c = GetParam();
  TempDir dir;
  dir.write("plain", "a file, not a folder");
  ASSERT_EQ(mkdir(dir.file("folder.wav").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("locked").c_str(), 0555), 0);
  if (std::string(c.label) == "ReadOnlyFolder" && geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder anyway";

  const std::string path = dir.file(c.target);
  std::string error;
  auto sound = open_sound_output(file_settings(path), error);
  EXPECT_FALSE(sound);
  EXPECT_EQ(error.rfind("error: ", 0), 0u) << error;
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"folder.wav", "locked", "plain"}));
  EXPECT_TRUE(list_folder(dir.file("locked")).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FileOpenFailure,
    testing::Values(OpenFailure{"MissingFolder", "no/such/out.wav", "No such file or directory"},
                    OpenFailure{"FileAsFolder", "plain/out.wav", "Not a directory"},
                    OpenFailure{"ReadOnlyFolder", "locked/out.wav", "Permission denied"},
                    OpenFailure{"TargetIsAFolder", "folder.wav", "Is a directory"},
                    OpenFailure{"UnknownExtension", "out.aac", ".wav, .flac, .ogg, .opus or .mp3"}),
    [](const auto& case_info) { return std::string(case_info.param.label); });

// A device node is never renamed over.
TEST(FileSound, RefusesADeviceAsTarget) {
  MachineSettings s = file_settings("/dev/null.wav");
  std::string error;
  // /dev/null itself has no .wav name; a link to it does.
  TempDir dir;
  ASSERT_EQ(symlink("/dev/null", dir.file("null.wav").c_str()), 0);
  s.audio_path = dir.file("null.wav");
  EXPECT_FALSE(open_sound_output(s, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

}  // namespace
