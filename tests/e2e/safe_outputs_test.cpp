// The outputs safe from every side, end to end: links planted in a shared
// folder, two spellings of one file, outputs named together at the end,
// closed standard descriptors, a standard output that fails, and a file
// with other hard links. Each case states the files after the run: their
// contents, owners and modes, and that nothing else is in the folder.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bad_input_fixture.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY = 65534;
constexpr uid_t STRANGER = 65533;  // a user who is neither the runner nor the folder's owner

// Every entry under root: a file as "OWNER MODE CONTENT" (a sound file's
// content as its kind), a link as "OWNER link TARGET", a folder as
// "OWNER MODE folder".
using Listing = std::map<std::string, std::string>;

std::string content_of(const std::string& path) {
  const std::string bytes = read_file(path);
  if (bytes.starts_with("RIFF")) return "<RIFF file>";
  if (bytes.starts_with("fLaC")) return "<FLAC file>";
  if (bytes.size() > 100) return "<" + std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes)) + ">";
  return bytes;
}

Listing listing(const std::string& root) {
  Listing l;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    char head[32];
    std::snprintf(head, sizeof head, "%u %04o ", static_cast<unsigned>(st.st_uid),
                  static_cast<unsigned>(st.st_mode & 07777));
    const std::string name = fs::relative(e.path(), root).string();
    if (S_ISLNK(st.st_mode)) {
      l[name] = std::to_string(st.st_uid) + " link " + fs::read_symlink(e.path()).string();
    } else if (S_ISDIR(st.st_mode)) {
      l[name] = std::string(head) + "folder";
    } else {
      l[name] = head + content_of(e.path().string());
    }
  }
  return l;
}

std::string listing_text(const Listing& l) {
  std::string text;
  for (const auto& [name, what] : l) text += "\n  " + name + ": " + what.substr(0, 60);
  return text;
}

void set_owner(const std::string& path, uid_t owner) {
  ASSERT_EQ(lchown(path.c_str(), owner, owner), 0) << path;
}

// ---- 1. Links in a shared folder ------------------------------------------

struct LinkCase {
  const char* label;
  uid_t runner;        // the user who runs the program
  uid_t folder_owner;  // of the shared folder
  mode_t folder_mode;
  uid_t link_owner;  // of the planted link
  enum Shape { leaf, chain, folder } shape;  // the link is the target, behind a link of the runner's, or its folder
  bool followed;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.label; }

class PlantedLink : public testing::TestWithParam<LinkCase> {};

// The runner's own file, home/victim.wav, and a link to it planted in the
// shared folder. Where the kernel's fs.protected_symlinks would follow the
// link, the run replaces the victim through it (its owner and mode kept,
// the link kept); where it would not, one line, status 1, and every file as
// it was. The same for the sound file and for the trace.
TEST_P(PlantedLink, FollowedOnlyWhereTheKernelWould) {
  const LinkCase& c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give links and folders other owners";
  TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  dir.write("A.DAT", noise(400));
  fs::create_directories(dir.file("home"));
  fs::create_directories(dir.file("shared"));
  const std::string victim = dir.write("home/victim.wav", target_bytes);
  fs::permissions(victim, fs::perms(0644));
  set_owner(dir.file("home"), c.runner);
  set_owner(victim, c.runner);
  std::string target = "shared/out.wav";
  std::string link = "shared/out.wav";
  switch (c.shape) {
    case LinkCase::leaf: fs::create_symlink(victim, dir.file("shared/out.wav")); break;
    case LinkCase::chain:
      fs::create_symlink(victim, dir.file("shared/out.wav"));
      fs::create_symlink("out.wav", dir.file("shared/first.wav"));
      set_owner(dir.file("shared/first.wav"), c.runner);
      target = "shared/first.wav";
      break;
    case LinkCase::folder:
      fs::create_symlink(dir.file("home"), dir.file("shared/d"));
      target = "shared/d/victim.wav";
      link = "shared/d";
      break;
  }
  set_owner(dir.file(link), c.link_owner);
  set_owner(dir.file("shared"), c.folder_owner);
  ASSERT_EQ(chmod(dir.file("shared").c_str(), c.folder_mode), 0);
  const Listing before = listing(dir.path());

  for (const bool trace : {false, true}) {
    SCOPED_TRACE(trace ? "SNRL_TRACE" : "SNRL_AUDIO");
    std::vector<std::pair<std::string, std::string>> env{{"SNRL_AUDIO", target}};
    if (trace) env = {{"SNRL_AUDIO", "none"}, {"SNRL_TRACE", target}};
    const RunResult r =
        run_binary(snrl_binary(), {"a"}, {.env = env, .cwd = dir.path(), .user = c.runner == 0 ? 0 : c.runner});
    const Listing after = listing(dir.path());
    if (c.followed) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      Listing expected = before;
      expected["home/victim.wav"] = std::to_string(c.runner) + " 0644 " + content_of(victim);
      EXPECT_EQ(after, expected) << listing_text(after);
      EXPECT_NE(read_file(victim), target_bytes) << "replaced through the link";
      // Back as it was for the second run.
      dir.write("home/victim.wav", target_bytes);
      continue;
    }
    const std::string reason =
        "not following " + link + ", a symbolic link another user owns in a sticky folder that others may write\n";
    EXPECT_EQ(r.out, loaded(400) + playing + "\n");
    EXPECT_EQ(r.err, trace ? "error: SNRL_TRACE=" + target + ": cannot create the trace file: " + reason
                           : "error: cannot write " + target + ": " + reason);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(after, before) << listing_text(after);
  }
}

const LinkCase link_cases[] = {
    // As root: the victim of a planted link.
    {"RootAnotherUsersLinkInStickyFolder", 0, 0, 01777, NOBODY, LinkCase::leaf, false},
    {"RootOwnLinkInStickyFolder", 0, 0, 01777, 0, LinkCase::leaf, true},
    {"RootLinkOfTheFoldersOwner", 0, NOBODY, 01777, NOBODY, LinkCase::leaf, true},
    {"RootAnotherUsersLinkNotSticky", 0, 0, 0777, NOBODY, LinkCase::leaf, true},
    {"RootAnotherUsersLinkOthersMayNotWrite", 0, 0, 01775, NOBODY, LinkCase::leaf, true},
    {"RootOwnLinkToAnotherUsersLink", 0, 0, 01777, NOBODY, LinkCase::chain, false},
    {"RootOwnLinkToOwnLink", 0, 0, 01777, 0, LinkCase::chain, true},
    {"RootAnotherUsersLinkToAFolder", 0, 0, 01777, NOBODY, LinkCase::folder, false},
    {"RootAnotherUsersLinkToAFolderNotSticky", 0, 0, 0777, NOBODY, LinkCase::folder, true},
    // As an ordinary user.
    {"UserAnotherUsersLinkInStickyFolder", NOBODY, 0, 01777, STRANGER, LinkCase::leaf, false},
    {"UserOwnLinkInStickyFolder", NOBODY, 0, 01777, NOBODY, LinkCase::leaf, true},
    {"UserLinkOfTheFoldersOwner", NOBODY, 0, 01777, 0, LinkCase::leaf, true},
    {"UserAnotherUsersLinkNotSticky", NOBODY, 0, 0777, STRANGER, LinkCase::leaf, true},
    {"UserOwnLinkToAnotherUsersLink", NOBODY, 0, 01777, STRANGER, LinkCase::chain, false},
    {"UserAnotherUsersLinkToAFolder", NOBODY, 0, 01777, STRANGER, LinkCase::folder, false},
};

INSTANTIATE_TEST_SUITE_P(Links, PlantedLink, testing::ValuesIn(link_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// ---- 3. Both outputs named together ----------------------------------------

// The sound file's rename refused (its target a mount point: EBUSY) once
// both outputs are complete: the old trace stays too. The trace's rename
// refused after the sound's: the new sound, the old trace, and the line
// naming the trace. In a mount namespace of the run's own.
TEST(NamedTogether, ARefusedRenameKeepsWhatFollows) {
  struct Case {
    const char* label;
    const char* busy;  // the target bind-mounted over
    std::string err;
    bool sound_replaced;
  };
  const Case cases[] = {
      {"SoundRefused", TARGET, std::string("error: cannot write ") + TARGET + ": Device or resource busy\n", false},
      {"TraceRefusedAfterTheSound", "trace.txt",
       "error: SNRL_TRACE=trace.txt: writing the trace failed: Device or resource busy\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    dir.write("A.DAT", noise(400));
    dir.write(TARGET, target_bytes);
    dir.write("trace.txt", "an earlier trace\n");
    const Listing before = listing(dir.path());
    const std::string script = "mount --bind \"$1\" \"$1\" || exit 77\nexec \"$2\" a\n";
    const RunResult r = run_binary("/usr/bin/unshare", {"-m", "sh", "-c", script, "sh", c.busy, snrl_binary()},
                                   {.env = {{"SNRL_AUDIO", TARGET}, {"SNRL_TRACE", "trace.txt"}}, .cwd = dir.path()});
    if (r.status == 77 || r.err.find("unshare failed") != std::string::npos)
      GTEST_SKIP() << "no private mount namespace here: " << r.err;
    EXPECT_EQ(r.out, played(400));
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
    Listing expected = before;
    if (c.sound_replaced) expected[TARGET] = expected[TARGET].substr(0, expected[TARGET].find(' ')) + " 0644 <RIFF file>";
    EXPECT_EQ(listing(dir.path()), expected) << listing_text(listing(dir.path()));
  }
}

// A signal while the device plays out the end of the sound, after "END.":
// the trace is complete but not yet named, and the old one stays.
TEST(NamedTogether, ASignalWhileTheDeviceDrainsKeepsTheTrace) {
  TempDir dir;
  dir.write("A.DAT", noise(8000));  // one second on the device
  dir.write("trace.txt", "an earlier trace\n");
  const Listing before = listing(dir.path());
  RunningBinary run(snrl_binary(), {"-f8", "a"},
                    {.env = {{"SNRL_AUDIO", "device"}, {"SDL_AUDIODRIVER", "dummy"}, {"SNRL_TRACE", "trace.txt"}},
                     .cwd = dir.path(),
                     .timeout_seconds = 30});
  ASSERT_TRUE(run.wait_until([&] { return run.out().ends_with("END.\n"); }, 20000)) << run.out();
  run.send_signal(SIGTERM);
  const RunResult r = run.finish();
  EXPECT_EQ(r.signal, SIGTERM) << "status " << r.status << ": " << r.err;
  EXPECT_EQ(listing(dir.path()), before) << listing_text(listing(dir.path()));
}

// ---- 4 and 5. Standard descriptors and a failed standard output -------------

struct StandardCase {
  const char* label;
  RunOptions options;
  std::string err;
  bool replaced;  // the outputs take their names
};

void PrintTo(const StandardCase& c, std::ostream* os) { *os << c.label; }

class StandardDescriptors : public testing::TestWithParam<StandardCase> {};

// A FLAC file and a text trace over existing files. A closed descriptor
// never lends its number to an output: the FLAC file decodes and no trace
// holds "END.". A standard output that fails, closed from the start, full
// or a pipe no one reads, is one line, status 1, and both old files kept.
TEST_P(StandardDescriptors, OutputsWholeOrNotAtAll) {
  const StandardCase& c = GetParam();
  TempDir dir;
  dir.write("A.DAT", noise(8000));
  dir.write("keep.flac", target_bytes);
  dir.write("trace.txt", "an earlier trace\n");
  const Listing before = listing(dir.path());
  RunOptions options = c.options;
  options.cwd = dir.path();
  options.env = {{"SNRL_AUDIO", "keep.flac"}, {"SNRL_TRACE", "trace.txt"}};
  const RunResult r = run_binary(snrl_binary(), {"a"}, options);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.replaced ? 0 : 1);
  Listing expected = before;
  if (c.replaced) {
    expected["keep.flac"] = expected["keep.flac"].substr(0, 7) + "<FLAC file>";
    expected["trace.txt"] = expected["trace.txt"].substr(0, 7) + content_of(dir.file("trace.txt"));
    EXPECT_EQ(read_file(dir.file("trace.txt")).find("END"), std::string::npos);
    EXPECT_NE(read_file(dir.file("trace.txt")), "an earlier trace\n");
  }
  EXPECT_EQ(listing(dir.path()), expected) << listing_text(listing(dir.path()));
  if (c.replaced) {
    SF_INFO info{};
    SNDFILE* f = sf_open(dir.file("keep.flac").c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<short> samples(static_cast<std::size_t>(info.frames));
    EXPECT_EQ(sf_read_short(f, samples.data(), info.frames), info.frames) << "decodes to its end";
    EXPECT_GT(info.frames, 0);
    sf_close(f);
  }
}

const StandardCase standard_cases[] = {
    {"InputClosed", {.stdin_closed = true}, "", true},
    {"ErrorClosed", {.stderr_closed = true}, "", true},
    {"InputAndOutputClosed", {.stdout_to = "-", .stdin_closed = true},
     "error: cannot write standard output: Bad file descriptor\n", false},
    {"OutputFull", {.stdout_to = "/dev/full"}, "error: cannot write standard output: No space left on device\n",
     false},
    {"OutputUnread", {.stdout_to = "|"}, "error: cannot write standard output: Broken pipe\n", false},
};

INSTANTIATE_TEST_SUITE_P(Standard, StandardDescriptors, testing::ValuesIn(standard_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// `| head -1`: head reads the first line and goes; the program's later
// lines meet a pipe no one reads. A second of sound on the device makes
// sure head has gone by "END.". The status is the program's, kept in a
// file (sh has no pipefail).
TEST(StandardDescriptors, APipeClosedByHeadIsOneLine) {
  TempDir dir;
  dir.write("A.DAT", noise(8000));
  dir.write("keep.wav", target_bytes);
  dir.write("trace.txt", "an earlier trace\n");
  const Listing before = listing(dir.path());
  const std::string script =
      "{ SDL_AUDIODRIVER=dummy \"$0\" -f8 a; echo $? >status; } | head -1 >/dev/null\n"
      "exit \"$(cat status)\"\n";
  const RunResult r = run_binary("/bin/sh", {"-c", script, snrl_binary()},
                                 {.env = {{"SNRL_AUDIO", "device"}, {"SNRL_TRACE", "trace.txt"}}, .cwd = dir.path()});
  EXPECT_EQ(r.err, "error: cannot write standard output: Broken pipe\n");
  EXPECT_EQ(r.status, 1);
  fs::remove(dir.file("status"));
  EXPECT_EQ(listing(dir.path()), before) << listing_text(listing(dir.path()));
}

// ---- 6. A file with other hard links ---------------------------------------

// The file is replaced, as sed -i replaces one: the target's name gets the
// new file, and the other names keep the old one.
TEST(HardLinks, OtherNamesKeepTheOldFile) {
  TempDir dir;
  dir.write("A.DAT", noise(400));
  dir.write(TARGET, target_bytes);
  fs::permissions(dir.file(TARGET), fs::perms(0640));
  fs::create_hard_link(dir.file(TARGET), dir.file("other.wav"));
  const Listing before = listing(dir.path());
  const RunResult r = run_binary(snrl_binary(), {"a"}, {.env = {{"SNRL_AUDIO", TARGET}}, .cwd = dir.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  Listing expected = before;
  expected[TARGET] = expected[TARGET].substr(0, expected[TARGET].find(' ')) + " 0640 <RIFF file>";
  EXPECT_EQ(listing(dir.path()), expected) << listing_text(listing(dir.path()));
  struct stat st {};
  ASSERT_EQ(stat(dir.file("other.wav").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
}

// ---- 6. SOURCE_DATE_EPOCH ----------------------------------------------------

// A value the date cannot show (out of strtoll's range, or past the year
// 9999) is ignored as a value that is not a number is: the date is now's.
TEST(DumpDate, OutOfRangeMeansNow) {
  struct Case {
    const char* value;
    const char* date;  // null: today's
  };
  const Case cases[] = {
      {"0", "Thu Jan 01 00:00:00 1970 UTC"},
      {"253402300799", "Fri Dec 31 23:59:59 9999 UTC"},
      {"253402300800", nullptr},
      {"99999999999999999999", nullptr},
      {"9223372036854775807", nullptr},
      {"-1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TempDir dir;
    dir.write("W.DAT", std::string("\x80", 1));
    const std::time_t now = std::time(nullptr);
    const RunResult r = run_binary(
        snrl_binary(), {"w"},
        {.env = {{"SNRL_AUDIO", "none"}, {"SNRL_TRACE", "t.vcd"}, {"SOURCE_DATE_EPOCH", c.value}}, .cwd = dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string vcd = read_file(dir.file("t.vcd"));
    const std::string date = vcd.substr(8, vcd.find('\n', 8) - 8);
    if (c.date) {
      EXPECT_EQ(date, c.date);
      continue;
    }
    std::tm utc {};
    gmtime_r(&now, &utc);
    char year[8];
    std::strftime(year, sizeof year, "%Y", &utc);
    EXPECT_TRUE(date.ends_with(std::string(" ") + year + " UTC")) << date;
    EXPECT_EQ(date.find(" 00 "), std::string::npos) << date;
  }
}

}  // namespace
