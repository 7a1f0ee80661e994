// What a user reads where the program's own message leaves them guessing:
// the exact lines on both streams and the status, for each kind of case.
// The program's own texts stand as they are; the "note: " and "hint: "
// lines after them say which file, why, and what to type instead.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "bad_input_fixture.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

struct MessageCase {
  const char* label;
  std::vector<std::string> files;  // made with a few bytes each; a trailing '/' makes a folder
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  std::string out;
  std::string err;
  int status;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.label; }

class UserMessages : public testing::TestWithParam<MessageCase> {};

TEST_P(UserMessages, ExactLinesAndStatus) {
  const MessageCase& c = GetParam();
  TempDir dir;
  for (const std::string& f : c.files) {
    if (f.ends_with("/")) {
      std::filesystem::create_directories(dir.file(f));
    } else {
      dir.write(f, "\x80\x81\x7f\x80");
    }
  }
  std::vector<std::pair<std::string, std::string>> env{{"SNRL_AUDIO", "none"}};
  env.insert(env.end(), c.env.begin(), c.env.end());
  const RunResult r = run_binary(snrl_binary(), c.args, {.env = env, .cwd = dir.path()});
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
}

const std::string loading = "Loading wave ... ";
const std::string open_failed = "Error! file open failed.\n";
const std::string played = "Loading wave ... OK(4bytes).\nPlaying wave ... END.\n";
const std::string dos_style = "hint: options are DOS-style, one letter after - or /; snrl -? prints the usage\n";

const MessageCase message_cases[] = {
    {"MissingFile", {}, {"song"}, {}, loading, open_failed + "note: SONG.DAT: No such file or directory\n", 1},
    {"OnlyTheWavIsHere", {"song.wav"}, {"song"}, {}, loading,
     open_failed + "note: SONG.DAT: No such file or directory\nhint: SONG.WAV is here: snrl -w SONG.WAV\n", 1},
    {"OnlyTheDatIsHere", {"Song.Dat"}, {"-f8", "song.wav"}, {}, loading,
     open_failed + "note: SONG.WAV: No such file or directory\nhint: SONG.DAT is here: snrl -d SONG.DAT\n", 1},
    {"AFolder", {"songs.dat/"}, {"songs"}, {}, loading, open_failed + "note: SONGS.DAT is a folder\n", 1},
    {"AFolderInThePath", {"a b/", "a b/song.wav"}, {"a b/song"}, {}, loading,
     open_failed + "note: A B/SONG.DAT: No such file or directory\nhint: A B/SONG.WAV is here: snrl -w 'A B/SONG.WAV'\n",
     1},
    {"UnknownExtension", {"voice.pcm"}, {"voice.pcm"}, {}, "",
     "error: unknown extension.\nhint: a .DAT file plays as 8-bit and a .WAV file as 16-bit samples; -d or -w plays "
     "a file of any other name as 8-bit or 16-bit\n",
     1},
    {"UnknownExtensionPlaysWithAForm", {"VOICE.PCM"}, {"-f44.1", "-d", "voice.pcm"}, {}, played, "", 0},
    {"LongHelp", {}, {"--help"}, {}, "", "error: invalid option.(-)\n" + dos_style, 1},
    {"LongVersion", {}, {"--version"}, {}, "", "error: invalid option.(-)\n" + dos_style, 1},
    {"ShortHelp", {}, {"-h"}, {}, "", "error: invalid option.(h)\n" + dos_style, 1},
    {"AnotherLetter", {}, {"-x"}, {}, "", "error: invalid option.(x)\n", 1},
    {"KeywordsInAnyCase", {"A.DAT"}, {"-f44.1", "a"}, {{"SNRL_AUDIO", "NONE"}, {"SNRL_PROGRESS", "Off"}}, played, "", 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, UserMessages, testing::ValuesIn(message_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// Into a pipe, standard output and standard error arrive in the order a
// terminal shows them: each print is written out at once, and whatever
// standard output holds goes before a message.
TEST(PipeOrder, BothStreamsInTheTerminalsOrder) {
  TempDir dir;
  dir.write("V.DAT", "\x80\x81");
  dir.write("R.WAV", std::string("RIFF\x04\x10\0\0WAVE", 12) + std::string(100, '\x80'));
  struct Case {
    const char* command;
    std::string lines;
  };
  const Case cases[] = {
      {"missing", "Loading wave ... Error! file open failed.\nnote: MISSING.DAT: No such file or directory\n"},
      {"-f44.1 v", "Loading wave ... OK(2bytes).\nPlaying wave ... END.\n"},
      {"-f44.1 r.wav",
       "Loading wave ... OK(112bytes).\nnote: R.WAV starts with a RIFF header; it is played as raw samples\n"
       "Playing wave ... END.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const RunResult r = run_binary("/bin/sh", {"-c", "\"$0\" " + std::string(c.command) + " 2>&1 | cat", snrl_binary()},
                                   {.env = {{"SNRL_AUDIO", "none"}}, .cwd = dir.path()});
    EXPECT_EQ(r.out, c.lines);
  }
}

// Without SDL 2 or libsndfile, the message names the package that brings
// it; a .wav file needs no libsndfile. A library that is there but fails to
// load gets the loader's reason and no package: installing it again would
// not help. In a mount namespace of the run's own, the library is taken
// away by an overlay whose upper folder holds a whiteout for it, or hidden
// behind an empty file (a library the loader finds but cannot load).
TEST(MissingLibrary, NamesItsDebianPackage) {
  TempDir dir;
  dir.write("A.DAT", "\x80\x81");
  fs::create_directories(dir.file("upper"));
  fs::create_directories(dir.file("work"));
  struct Case {
    const char* library;
    const char* audio;
    bool missing;     // else an empty file in its place
    std::string err;  // the end of the line; empty: the run succeeds
  };
  const Case cases[] = {
      {"libSDL2-2.0.so.0", "device", true,
       "libSDL2-2.0.so.0: cannot open shared object file: No such file or directory; the package libsdl2-2.0-0 "
       "brings it); SNRL_AUDIO=FILE.wav writes a file instead.\n"},
      {"libsndfile.so.1", "out.flac", true,
       "libsndfile.so.1: cannot open shared object file: No such file or directory; the package libsndfile1 brings "
       "it\n"},
      {"libsndfile.so.1", "out.wav", true, ""},
      {"libSDL2-2.0.so.0", "device", false, "libSDL2-2.0.so.0: file too short); SNRL_AUDIO=FILE.wav writes a file instead.\n"},
      {"libsndfile.so.1", "out.flac", false, "libsndfile.so.1: file too short\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.library) + (c.missing ? " missing" : " empty"));
    const std::string take_away =
        "d=/usr/lib/x86_64-linux-gnu\n"
        "[ -e \"$d/$1\" ] || exit 77\n"
        "rm -rf \"$4/upper\" \"$4/work\" && mkdir \"$4/upper\" \"$4/work\" && mknod \"$4/upper/$1\" c 0 0 &&\n"
        "  mount -t overlay overlay -o \"lowerdir=$d,upperdir=$4/upper,workdir=$4/work\" \"$d\" || exit 77\n";
    const std::string hide =
        "for d in /lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu /lib /usr/lib; do\n"
        "  [ -e \"$d/$1\" ] && { mount --bind /dev/null \"$d/$1\" || exit 77; }\n"
        "done\n";
    const std::string script = (c.missing ? take_away : hide) + "SNRL_AUDIO=$2 exec \"$3\" a\n";
    const RunResult r =
        run_binary("/usr/bin/unshare",
                   {"-m", "sh", "-c", script, "sh", c.library, c.audio, snrl_binary(), dir.path()}, {.cwd = dir.path()});
    if (r.status == 77 || r.err.find("unshare failed") != std::string::npos)
      GTEST_SKIP() << "no private mount namespace or overlay here: " << r.err;
    if (c.err.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(read_file(dir.file(c.audio)).substr(0, 4), "RIFF");
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("error: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with(c.err)) << r.err;
    EXPECT_EQ(r.err.find("package") != std::string::npos, c.missing) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
}

}  // namespace
