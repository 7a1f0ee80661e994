// TempFile on real folders: what the folder holds while the file is written
// and after it ends, what commit puts in the target's place, and what the
// death of the process leaves. The unnamed start (O_TMPFILE) and the named
// one it falls back to are run alike wherever both apply.
#include "hosts/linux/temp_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "sound_fixture.h"
#include "support/run_binary.h"

namespace {

using Start = TempFile::Start;

const std::string old_bytes = "old contents\n";
const std::string new_bytes = "new contents, longer than the old ones\n";

std::string start_name(Start start) { return start == Start::unnamed ? "Unnamed" : "Named"; }

bool write_all(int fd, const std::string& bytes) {
  return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The folder while a file is being written (now): as it was before for an
// unnamed file; with one .snrl-XXXXXX more for a named one.
void expect_folder_while_writing(Start start, std::vector<std::string> now, const std::vector<std::string>& before) {
  if (start == Start::named) {
    ASSERT_EQ(now.size(), before.size() + 1);
    auto extra = std::find_if(now.begin(), now.end(), [](const std::string& n) { return n.starts_with(".snrl-"); });
    ASSERT_NE(extra, now.end());
    EXPECT_EQ(extra->size(), 12u) << *extra;
    now.erase(extra);
  }
  EXPECT_EQ(now, before);
}

// ---- Replacing the target --------------------------------------------------

struct CommitCase {
  const char* label;
  Start start;
  std::string leaf;
  bool existing;  // the target exists, mode 0640
};

void PrintTo(const CommitCase& c, std::ostream* os) { *os << c.label; }

class Commit : public testing::TestWithParam<CommitCase> {};

// commit leaves the folder holding the target with the new bytes and the
// old mode (or a new file's), and nothing else.
TEST_P(Commit, ReplacesTheTargetAndLeavesNothingElse) {
  const CommitCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.file(c.leaf);
  const mode_t mask = umask(0);
  umask(mask);
  if (c.existing) {
    dir.write(c.leaf, old_bytes);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  }
  const std::vector<std::string> before = list_folder(dir.path());

  TempFile temp(c.start);
  std::string error;
  ASSERT_TRUE(temp.create(path, error)) << error;
  ASSERT_TRUE(write_all(temp.fd(), new_bytes));
  expect_folder_while_writing(c.start, list_folder(dir.path()), before);
  if (c.existing) {
    EXPECT_EQ(read_file(path), old_bytes);
  }

  ASSERT_TRUE(temp.commit(error)) << error;
  EXPECT_EQ(temp.fd(), -1);
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{c.leaf});
  EXPECT_EQ(read_file(path), new_bytes);
  EXPECT_EQ(mode_of(path), c.existing ? mode_t{0640} : mode_t{0666} & ~mask);
}

// A leaf of NAME_MAX (255) bytes leaves no room for a temporary name made
// from it; the temporary's own short name does not depend on it.
const std::string longest_leaf = std::string(251, 'a') + ".wav";

const CommitCase commit_cases[] = {
    {"UnnamedOverExisting", Start::unnamed, "song.wav", true},
    {"UnnamedNew", Start::unnamed, "song.wav", false},
    {"NamedOverExisting", Start::named, "song.wav", true},
    {"NamedNew", Start::named, "song.wav", false},
    {"UnnamedLongestLeaf", Start::unnamed, longest_leaf, true},
    {"NamedLongestLeaf", Start::named, longest_leaf, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, Commit, testing::ValuesIn(commit_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// ---- Owner and group -----------------------------------------------------------

constexpr uid_t NOBODY = 65534;   // nobody
constexpr gid_t NOGROUP = 65534;  // nogroup
constexpr uid_t MEMBER = 4242;    // another user, a member of nogroup

struct OwnerCase {
  const char* label;
  Start start;
  mode_t old_mode;
  mode_t new_mode;
  bool by_member;  // replaced by MEMBER instead of root
};

void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.label; }

class Owner : public testing::TestWithParam<OwnerCase> {};

// A file of nobody:nogroup replaced by root goes back to nobody:nogroup with
// its permission bits, set-id bits aside, so that its owner keeps the access
// they had. A member of the group, who may not give a file away, keeps the
// group, and the mode with it.
TEST_P(Owner, ReplacementKeepsTheOldOwnerAsFarAsAllowed) {
  const OwnerCase& c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  TempDir dir;
  const std::string path = dir.write("song.wav", old_bytes);
  ASSERT_EQ(chown(path.c_str(), NOBODY, NOGROUP), 0);
  ASSERT_EQ(chmod(path.c_str(), c.old_mode), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);

  ChildResult child = run_child([&](int fd) {
    if (c.by_member) {
      const gid_t groups[] = {NOGROUP};
      if (setgroups(1, groups) != 0 || setgid(MEMBER) != 0 || setuid(MEMBER) != 0) return 3;
      if (access(dir.path().c_str(), W_OK | X_OK) != 0) return 5;
    }
    TempFile temp(c.start);
    std::string error;
    if (!temp.create(path, error) || !write_all(temp.fd(), new_bytes) || !temp.commit(error)) {
      send(fd, error);
      return 4;
    }
    return 0;
  });
  if (child.status == 5) GTEST_SKIP() << "another user cannot reach " << dir.path();
  ASSERT_EQ(child.status, 0) << child.message;
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"song.wav"});
  EXPECT_EQ(read_file(path), new_bytes);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, c.by_member ? MEMBER : NOBODY);
  EXPECT_EQ(st.st_gid, NOGROUP);
  EXPECT_EQ(st.st_mode & 07777, c.new_mode);
}

const OwnerCase owner_cases[] = {
    {"UnnamedByRoot", Start::unnamed, 0640, 0640, false},
    {"NamedByRoot", Start::named, 0640, 0640, false},
    {"SetIdBitsByRoot", Start::unnamed, 06750, 0750, false},
    {"UnnamedByGroupMember", Start::unnamed, 0660, 0660, true},
    {"NamedByGroupMember", Start::named, 0660, 0660, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, Owner, testing::ValuesIn(owner_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// ---- Ending without the new contents ---------------------------------------

enum class End { discard, destroy, failed_rename };

std::string end_name(End end) {
  return end == End::discard ? "Discard" : end == End::destroy ? "Destroy" : "FailedRename";
}

void PrintTo(const std::tuple<Start, End>& p, std::ostream* os) {
  *os << start_name(std::get<0>(p)) << end_name(std::get<1>(p));
}

class Abandoned : public testing::TestWithParam<std::tuple<Start, End>> {};

// Whatever ends the file short of a commit removes it, and the target is
// left as it was: discard, the destructor, and a commit whose rename fails
// (a folder has taken the target's name since create), which must remove
// the name an unnamed file was given just before.
TEST_P(Abandoned, LeavesTheFolderAsItWas) {
  const auto [start, end] = GetParam();
  TempDir dir;
  const std::string path = dir.write("keep.wav", old_bytes);
  std::string error;
  {
    TempFile temp(start);
    ASSERT_TRUE(temp.create(path, error)) << error;
    ASSERT_TRUE(write_all(temp.fd(), new_bytes));
    if (end == End::discard) {
      temp.discard();
      EXPECT_EQ(temp.fd(), -1);
      temp.discard();  // twice is harmless
    } else if (end == End::failed_rename) {
      ASSERT_EQ(unlink(path.c_str()), 0);
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      dir.write("keep.wav/inside", old_bytes);
      EXPECT_FALSE(temp.commit(error));
      EXPECT_EQ(error, "error: cannot write " + path + ": Is a directory\n");
    }
  }
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"keep.wav"});
  EXPECT_EQ(unnamed_file_in(getpid(), dir.path()), "") << "the file is still open";
  if (end == End::failed_rename) {
    EXPECT_EQ(list_folder(path), std::vector<std::string>{"inside"});
  } else {
    EXPECT_EQ(read_file(path), old_bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, Abandoned,
                         testing::Combine(testing::Values(Start::unnamed, Start::named),
                                          testing::Values(End::discard, End::destroy, End::failed_rename)),
                         [](const auto& p) { return start_name(std::get<0>(p.param)) + end_name(std::get<1>(p.param)); });

// ---- Symbolic links ----------------------------------------------------------

// A link to nothing would be replaced by a file of its own, losing the link
// and leaving nothing where it points: refused, with the link as it was.
TEST(TempFileLink, LinkToAMissingFileIsRefused) {
  TempDir dir;
  const std::string link = dir.file("out.wav");
  ASSERT_EQ(symlink("missing/song.wav", link.c_str()), 0);
  TempFile temp;
  std::string error;
  EXPECT_FALSE(temp.create(link, error));
  EXPECT_EQ(error, "error: cannot write " + link + ": a symbolic link to a missing file\n");
  EXPECT_EQ(temp.fd(), -1);
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"out.wav"});
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  char to[64] = {};
  ASSERT_GT(readlink(link.c_str(), to, sizeof to - 1), 0);
  EXPECT_STREQ(to, "missing/song.wav");
}

// A link to a file in another folder: that file is replaced, in its own
// folder (a rename cannot cross filesystems), with its mode; the link stays
// and neither folder keeps anything else.
TEST(TempFileLink, LinkToAFileReplacesThatFile) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
  const std::string real = dir.write("real/song.wav", old_bytes);
  ASSERT_EQ(chmod(real.c_str(), 0604), 0);
  const std::string link = dir.file("out/link.wav");
  ASSERT_EQ(symlink("../real/song.wav", link.c_str()), 0);

  TempFile temp;
  std::string error;
  ASSERT_TRUE(temp.create(link, error)) << error;
  ASSERT_TRUE(write_all(temp.fd(), new_bytes));
  ASSERT_TRUE(temp.commit(error)) << error;

  EXPECT_EQ(read_file(real), new_bytes);
  EXPECT_EQ(mode_of(real), mode_t{0604});
  struct stat st {};
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(list_folder(dir.file("real")), std::vector<std::string>{"song.wav"});
  EXPECT_EQ(list_folder(dir.file("out")), std::vector<std::string>{"link.wav"});
}

// ---- Deaths -------------------------------------------------------------------

struct DeathCase {
  Start start;
  int sig;
};

void PrintTo(const DeathCase& c, std::ostream* os) { *os << start_name(c.start) << " " << c.sig; }

class Death : public testing::TestWithParam<DeathCase> {};

// A child writes a file, then is sent a signal: SIGKILL, which cannot be
// caught, to an unnamed file, which is the kernel's to free; to a named
// file, signals whose default action ends the process, which must remove
// it first. Either way the child ends by that signal and the folder holds
// what it held before. Mid-write, an unnamed file shows in the folder
// nothing of itself, though the child holds it open.
TEST_P(Death, WhileWritingLeavesNothing) {
  const DeathCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.write("keep.wav", old_bytes);
  // Closed by the parent after the signal: a child the signal failed to end
  // finds its end of the pipe at end of file and exits, failing the test.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<std::string> during;
  bool seen_open = false;
  ChildResult child = run_child(
      [&](int message_fd) {
        close(go[1]);
        // Whatever the test inherited, the signal starts at its default action.
        signal(c.sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, c.sig);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT dumps core by default
        TempFile temp(c.start);
        std::string error;
        if (!temp.create(path, error)) {
          send(message_fd, error);
          return 3;
        }
        if (!write_all(temp.fd(), std::string(1 << 20, 'x'))) return 4;
        send(message_fd, "writing");
        close(message_fd);
        char byte;
        while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
        }
        return 5;
      },
      [&](int pid) {
        during = list_folder(dir.path());
        seen_open = unnamed_file_in(pid, dir.path()) != "";
        kill(pid, c.sig);
        close(go[1]);
      });
  close(go[0]);
  ASSERT_EQ(child.message, "writing");
  EXPECT_EQ(child.signal, c.sig) << "status " << child.status;
  expect_folder_while_writing(c.start, during, {"keep.wav"});
  if (c.start == Start::unnamed) {
    EXPECT_TRUE(seen_open) << "the child held no unnamed file in the folder";
  }
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"keep.wav"});
  EXPECT_EQ(read_file(path), old_bytes);
}

const DeathCase death_cases[] = {
    {Start::unnamed, SIGKILL}, {Start::named, SIGHUP},  {Start::named, SIGQUIT},       {Start::named, SIGUSR1},
    {Start::named, SIGPIPE},   {Start::named, SIGALRM}, {Start::named, SIGRTMIN + 1},
};

INSTANTIATE_TEST_SUITE_P(Signals, Death, testing::ValuesIn(death_cases), [](const auto& p) {
  const char* name = sigabbrev_np(p.param.sig);
  return start_name(p.param.start) + (name ? std::string(name) : "Rt" + std::to_string(p.param.sig - SIGRTMIN));
});

volatile sig_atomic_t handled = 0;
extern "C" void note_signal(int) { handled = 1; }

// A signal the program ignores, or catches itself, when the file is created
// is left to it: delivered while the named file exists, it neither ends the
// process nor removes the file, and commit still works.
TEST(TempFileSignals, SettledByTheProgramAreLeftToIt) {
  TempDir dir;
  const std::string path = dir.write("keep.wav", old_bytes);
  ChildResult child = run_child([&](int fd) {
    signal(SIGUSR2, SIG_IGN);
    signal(SIGUSR1, note_signal);
    TempFile temp(Start::named);
    std::string error;
    if (!temp.create(path, error) || !write_all(temp.fd(), new_bytes)) return 3;
    raise(SIGUSR2);
    raise(SIGUSR1);  // delivered before raise returns
    if (!handled) return 4;
    if (!temp.commit(error)) {
      send(fd, error);
      return 5;
    }
    return 0;
  });
  EXPECT_EQ(child.signal, 0);
  EXPECT_EQ(child.status, 0) << child.message;
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"keep.wav"});
  EXPECT_EQ(read_file(path), new_bytes);
}

}  // namespace
