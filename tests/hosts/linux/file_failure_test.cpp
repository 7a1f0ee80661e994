// File output that fails or is cut short while the machine runs: a write
// past a file-size limit, and a signal in the middle of a render. Each runs
// in a forked child, since both change the whole process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "sound_fixture.h"
#include "support/run_binary.h"

namespace {

class WriteFailure : public testing::TestWithParam<const char*> {};

// Past RLIMIT_FSIZE the write fails (SIGXFSZ is ignored by the output) and
// the failure is one line naming the target; the temporary file goes and
// the old target stays.
TEST_P(WriteFailure, FileSizeLimitIsReportedAndCleanedUp) {
  TempDir dir;
  const std::string path = dir.file(GetParam());
  dir.write(GetParam(), "old");

  ChildResult child = run_child([&](int fd) {
    rlimit limit{64 * 1024, 64 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    signal(SIGXFSZ, SIG_IGN);  // as the program does at its start
    std::string error;
    auto sound = open_sound_output(file_settings(path), error);
    if (!sound) {
      send(fd, "open: " + error);
      return 4;
    }
    const std::uint64_t periods = 5 * 44000;  // five seconds at 48 kHz: far past 64 KiB
    bool ok = play_periods(*sound, periods, 56, error) && sound->finish(end_clock(periods, 56), error);
    send(fd, error);
    return ok ? 5 : 0;
  });
  ASSERT_EQ(child.signal, 0) << "killed by signal " << child.signal;
  ASSERT_EQ(child.status, 0) << child.message;
  EXPECT_EQ(child.message, "error: cannot write " + path + ": File too large\n");
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{GetParam()});
  EXPECT_EQ(read_file(path), "old");
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteFailure, testing::Values("big.wav", "big.flac"),
                         [](const auto& case_info) { return std::string(case_info.param).substr(4); });

class Interrupted : public testing::TestWithParam<int> {};

// A signal in the middle of a render ends the process by that signal, with
// no temporary file left and the old target as it was.
TEST_P(Interrupted, SignalRemovesTheTemporaryFile) {
  const int sig = GetParam();
  TempDir dir;
  const std::string path = dir.file("long.wav");
  dir.write("long.wav", "old");

  ChildResult child = run_child(
      [&](int fd) {
        std::string error;
        auto sound = open_sound_output(file_settings(path), error);
        if (!sound) return 4;
        // Ten minutes of machine time: far longer than the parent waits.
        const std::uint64_t periods = 600ull * 44000;
        for (std::uint64_t k = 0; k < periods; ++k) {
          if (!apply_period(*sound, k, 56, error) || !sound->advance((k + 1) * 56, error)) return 5;
          if (k == 60000) {  // past the first batch written
            send(fd, "rendering");
            close(fd);
          }
        }
        return 6;
      },
      [&](int pid) { kill(pid, sig); });
  ASSERT_EQ(child.message, "rendering");
  EXPECT_EQ(child.signal, sig) << "status " << child.status;
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"long.wav"});
  EXPECT_EQ(read_file(path), "old");
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::Values(SIGINT, SIGTERM),
                         [](const auto& case_info) { return case_info.param == SIGINT ? "Sigint" : "Sigterm"; });

}  // namespace
