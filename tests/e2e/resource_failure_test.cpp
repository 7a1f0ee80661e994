// Resources that run out under a run of the built binary: memory, the
// address space, standard output, the file-size limit; and what the user
// gave that a message quotes. Each failure is one line on standard error
// and status 1, never a signal or abort(), and the folder the run worked in
// holds what it held before.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bad_input_fixture.h"
#include "support/run_binary.h"

namespace {

#ifdef SNRL_SANITIZED
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// What a run that ran out of something may end in: a complete render
// (status 0, the target replaced, nothing else new), or one error line and
// status 1 with the folder as it was. A dynamic loader that cannot even map
// the C library ends the process before the program has started; that is
// the system's own message, and it too must leave the folder as it was.
void expect_clean_outcome(const RunResult& r, const TempDir& dir, const Snapshot& before) {
  EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal << ": " << r.err;
  if (r.status == 127 && r.err.find("error while loading shared libraries") != std::string::npos) {
    EXPECT_TRUE(before == snapshot(dir.path())) << "left changed:" << differences(before, snapshot(dir.path()));
    return;
  }
  if (r.status == 0) {
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir.file(TARGET)).substr(0, 4), "RIFF");
    EXPECT_FALSE(has_hidden_entry(dir.path()));
    return;
  }
  EXPECT_EQ(r.status, 1) << r.err;
  expect_one_error_line(r.err);
  EXPECT_TRUE(before == snapshot(dir.path())) << "left changed:" << differences(before, snapshot(dir.path()));
}

// Memory runs out at each allocation of a file render in turn, from the
// first (before main) to past the last: every outcome is clean, and the
// last runs complete.
TEST(OutOfMemory, AtEveryAllocationOfARender) {
#ifdef SNRL_SANITIZED
  GTEST_SKIP() << "a sanitizer's allocator cannot be replaced by a preloaded one";
#else
  TempDir dir;
  dir.write("A.DAT", noise(5000));
  dir.write(TARGET, target_bytes);
  const Snapshot before = snapshot(dir.path());
  int completed = 0;
  int failed = 0;
  for (int after = 0; completed < 3 && after < 2000; ++after) {
    SCOPED_TRACE("memory ends after " + std::to_string(after) + " allocations");
    const RunResult r = run_binary(snrl_binary(), {"a"},
                                   {.env = {{"SNRL_AUDIO", TARGET},
                                            {"LD_PRELOAD", SNRL_FAIL_ALLOC},
                                            {"FAIL_ALLOC_AFTER", std::to_string(after)}},
                                    .cwd = dir.path()});
    expect_clean_outcome(r, dir, before);
    if (r.status == 0) {
      ++completed;
      dir.write(TARGET, target_bytes);
    } else {
      ++failed;
    }
    if (testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(completed, 3) << "the render never completed";
  EXPECT_GT(failed, 20) << "the shim failed too few allocations to mean anything";
#endif
}

// The same with the address space limited (ulimit -v) over a range that
// takes in the program's start, the loading of libsndfile and the render.
TEST(OutOfMemory, UnderAnAddressSpaceLimit) {
  if (SANITIZED) GTEST_SKIP() << "a sanitizer reserves more address space than any limit here allows";
  TempDir dir;
  dir.write("A.DAT", noise(100000));
  dir.write(TARGET, target_bytes);
  const Snapshot before = snapshot(dir.path());
  for (std::uint64_t kib = 2000; kib <= 24000; kib += 500) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kib));
    const RunResult r = run_binary(snrl_binary(), {"a"},
                                   {.env = {{"SNRL_AUDIO", TARGET}},
                                    .cwd = dir.path(),
                                    .address_space_limit = kib * 1024});
    expect_clean_outcome(r, dir, before);
    if (r.status == 0) dir.write(TARGET, target_bytes);
    if (testing::Test::HasFailure()) break;
  }
}

struct LostOutputCase {
  const char* label;
  std::vector<std::string> args;
  const char* stdout_to;  // a file, or "-" for a closed standard output
  std::string err;
};

void PrintTo(const LostOutputCase& c, std::ostream* os) { *os << c.label; }

class LostOutput : public testing::TestWithParam<LostOutputCase> {};

// Lines that cannot be written are a failure, found when the program ends.
TEST_P(LostOutput, IsOneErrorLineAndStatusOne) {
  const LostOutputCase& c = GetParam();
  TempDir dir;
  dir.write("A.DAT", noise(100));
  const RunResult r =
      run_binary(snrl_binary(), c.args, {.env = {{"SNRL_AUDIO", "none"}}, .cwd = dir.path(), .stdout_to = c.stdout_to});
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.signal, 0);
}

const LostOutputCase lost_output_cases[] = {
    {"PlaybackToAFullDisk", {"a"}, "/dev/full", "error: cannot write standard output: No space left on device\n"},
    {"UsageToAFullDisk", {"-?"}, "/dev/full", "error: cannot write standard output: No space left on device\n"},
    {"PlaybackToAClosedOutput", {"a"}, "-", "error: cannot write standard output: Bad file descriptor\n"},
};

INSTANTIATE_TEST_SUITE_P(StandardOutput, LostOutput, testing::ValuesIn(lost_output_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// A trace that outgrows the file-size limit is reported like any failed
// write; the limit's signal does not end the program silently, and the
// trace that was there stays as it was, with nothing beside it.
TEST(FileSizeLimit, TraceOnlyRunReportsTheFailedWrite) {
  TempDir dir;
  dir.write("A.DAT", noise(20000));
  dir.write("trace.txt", "an earlier trace\n");
  const Snapshot before = snapshot(dir.path());
  const RunResult r = run_binary(snrl_binary(), {"a"},
                                 {.env = {{"SNRL_AUDIO", "none"}, {"SNRL_TRACE", "trace.txt"}},
                                  .cwd = dir.path(),
                                  .file_size_limit = 65536});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: SNRL_TRACE=trace.txt: writing the trace failed: File too large\n");
  EXPECT_TRUE(before == snapshot(dir.path())) << "left changed:" << differences(before, snapshot(dir.path()));
}

// The same on a full disk: a filesystem of 64 KiB (tmpfs, in a mount
// namespace of the run's own) that holds an earlier trace. What the folder
// holds afterwards is listed from inside the namespace.
TEST(FullDisk, TraceRunKeepsTheEarlierTrace) {
  TempDir dir;
  dir.write("A.DAT", noise(20000));
  const std::string disk = dir.file("disk");
  std::filesystem::create_directory(disk);
  const std::string script =
      "mount -t tmpfs -o size=64k snrl-test \"$1\" || exit 77\n"
      "printf 'an earlier trace\\n' > \"$1/trace.txt\"\n"
      "SNRL_AUDIO=none SNRL_TRACE=\"$1/trace.txt\" \"$2\" a >/dev/null\n"
      "status=$?\n"
      "echo \"status $status\"; ls -A \"$1\"; cat \"$1/trace.txt\"\n";
  const RunResult r = run_binary("/usr/bin/unshare", {"-m", "sh", "-c", script, "sh", disk, snrl_binary()},
                                 {.cwd = dir.path()});
  if (r.status == 77 || r.err.find("unshare failed") != std::string::npos)
    GTEST_SKIP() << "no private mount namespace with a tmpfs here: " << r.err;
  EXPECT_EQ(r.err, "error: SNRL_TRACE=" + disk + "/trace.txt: writing the trace failed: No space left on device\n");
  EXPECT_EQ(r.out, "status 1\ntrace.txt\nan earlier trace\n");
}

// A path with control characters in it is quoted with them escaped: the
// message stays one line and sends nothing to the terminal.
TEST(Messages, ControlCharactersInAPathAreEscaped) {
  TempDir dir;
  dir.write("A.DAT", noise(100));
  const RunResult r = run_binary(snrl_binary(), {"a"},
                                 {.env = {{"SNRL_AUDIO", "no\x1b[31mfolder\nhere/out.wav"}}, .cwd = dir.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: cannot write no\\x1b[31mfolder\\x0ahere/out.wav: No such file or directory\n");
}

// Targets whose names or kinds the temporary file must not trip over.
TEST(Targets, LongestNameIsWritten) {
  TempDir dir;
  dir.write("A.DAT", noise(100));
  const std::string leaf = std::string(251, 'x') + ".wav";  // 255 bytes, the longest a name may be
  const RunResult r = run_binary(snrl_binary(), {"a"}, {.env = {{"SNRL_AUDIO", leaf}}, .cwd = dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.file(leaf)).substr(0, 4), "RIFF");
  EXPECT_FALSE(has_hidden_entry(dir.path()));
}

}  // namespace
