// What a user reads where the program's own message leaves them guessing:
// the exact lines on both streams and the status, for each kind of case.
// The program's own texts stand as they are; the "note: " and "hint: "
// lines after them say which file, why, and what to type instead.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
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
  // The commands a hint suggests, each as it stands in err, or as the
  // option it shows makes it after "<-": pasted into bash in the same
  // folder, one after the other, each succeeds.
  std::vector<std::string> hint_commands = {};
  std::vector<std::pair<std::string, std::string>> made = {};  // files with the bytes given
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.label; }

bool have_program(const std::string& name) {
  return run_binary("/bin/sh", {"-c", "command -v " + name}).status == 0;
}

// Runs command in bash in folder, with snrl (this build's) on the path and
// no sound.
RunResult run_pasted(const std::string& command, const std::string& folder) {
  const std::string bin = std::filesystem::path(snrl_binary()).parent_path().string();
  return run_binary("/bin/bash", {"-c", "PATH=\"$0:$PATH\"; " + command, bin},
                    {.env = {{"SNRL_AUDIO", "none"}}, .cwd = folder});
}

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
  for (const auto& [name, bytes] : c.made) dir.write(name, bytes);
  std::vector<std::pair<std::string, std::string>> env = c.env;
  if (std::ranges::find(env, std::string("SNRL_AUDIO"), &std::pair<std::string, std::string>::first) == env.end())
    env.emplace_back("SNRL_AUDIO", "none");
  const RunResult r = run_binary(snrl_binary(), c.args, {.env = env, .cwd = dir.path()});
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.status, c.status);
  for (const std::string& hint : c.hint_commands) {
    SCOPED_TRACE(hint);
    const std::size_t arrow = hint.find(" <- ");
    const std::string command = hint.substr(0, arrow);
    const std::string shown = arrow == std::string::npos ? hint : hint.substr(arrow + 4);
    EXPECT_NE(r.err.find(shown), std::string::npos) << "the hint shows it as it runs";
    const std::string program = command.substr(0, command.find(' '));
    if (program != "snrl" && !have_program(program)) {
      std::cout << "not run, no " << program << " here (Debian's " << program << "): " << command << "\n";
      break;
    }
    const RunResult pasted = run_pasted(command, dir.path());
    EXPECT_EQ(pasted.status, 0) << pasted.err;
  }
}

const std::string open_failed = "Error! file open failed.\n";
const std::string played = "Loading wave ... OK(4bytes).\nPlaying wave ... END.\n";
const std::string dos_style = "hint: options are DOS-style, one letter after - or /; snrl '-?' prints the usage\n";
const std::string letters =
    "hint: the options are -f<kHz> (1.0 to 44.1), -o0 or -o1, -d, -w and '-?', in lower case\n";
const std::string not_a_stream =
    ": standard output and error carry the program's own lines, and an output is a file written beside its target "
    "and renamed over it; name a file\n";

// A RIFF WAVE file of 16-bit stereo at 22050 Hz, 100 frames.
std::string stereo_riff() {
  auto le = [](std::uint32_t v, int bytes) {
    std::string b;
    for (int i = 0; i < bytes; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF);
    return b;
  };
  const std::uint32_t data = 400;
  std::string file = "RIFF" + le(36 + data, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(22050, 4) +
                     le(88200, 4) + le(4, 2) + le(16, 2) + "data" + le(data, 4);
  for (std::uint32_t i = 0; i < data; ++i) file += static_cast<char>(i * 37);
  return file;
}

const MessageCase message_cases[] = {
    // Names as they are on disk, or as typed where nothing was found.
    {"MissingFile", {}, {"song"}, {}, loading, open_failed + "note: song.DAT: No such file or directory\n", 1},
    {"OnlyTheWavIsHere", {"song.wav"}, {"song"}, {}, loading,
     open_failed + "note: song.DAT: No such file or directory\nhint: song.wav is here: snrl -w song.wav\n", 1,
     {"snrl -w song.wav"}},
    {"OnlyTheDatIsHere", {"Song.Dat"}, {"-f8", "song.wav"}, {}, loading,
     open_failed + "note: song.wav: No such file or directory\nhint: Song.Dat is here: snrl -d Song.Dat\n", 1,
     {"snrl -d Song.Dat"}},
    {"AFolder", {"songs.dat/"}, {"songs"}, {}, loading, open_failed + "note: songs.dat is a folder\n", 1},
    {"AFolderInThePath", {"a b/", "a b/song.wav"}, {"A B\\song"}, {}, loading,
     open_failed + "note: a b/song.DAT: No such file or directory\nhint: a b/song.wav is here: snrl -w 'a b/song.wav'\n",
     1, {"snrl -w 'a b/song.wav'"}},
    {"MissingInAFolderThatIsHere", {"Waves/"}, {"waves/voice"}, {}, loading,
     open_failed + "note: Waves/voice.DAT: No such file or directory\n", 1},
    {"EmptyFile", {}, {"empty"}, {}, loading,
     "Error! file length is less than a word.\nnote: Empty.dat is empty\n", 1, {}, {{"Empty.dat", ""}}},
    {"SeveralDifferOnlyInCase", {"voice.dat", "VOICE.dat", "Voice.Dat"}, {"-f44.1", "voice"}, {}, played,
     "note: VOICE.dat is played; Voice.Dat and voice.dat differ from it only in letter case\n", 0},
    {"TheSpelledOneIsPlayed", {"voice.dat", "VOICE.DAT"}, {"-f44.1", "voice"}, {}, played,
     "note: VOICE.DAT is played; voice.dat differs from it only in letter case\n", 0},
    {"ASoxLineThatRuns", {}, {"-f44.1", "Speech-Stereo.wav"}, {}, "Loading wave ... OK(444bytes).\nPlaying wave ... END.\n",
     "note: speech-stereo.wav starts with a RIFF header (22050 Hz, 2 channels, 16-bit); it is played as raw samples\n"
     "hint: its 2 channels play one after the other as one, twice as long; to play it as recorded: sox "
     "speech-stereo.wav -c 1 -b 16 -e signed-integer -L -t raw speech-stereo-raw.wav, then snrl -f22.05 "
     "speech-stereo-raw.wav\n",
     0,
     {"sox speech-stereo.wav -c 1 -b 16 -e signed-integer -L -t raw speech-stereo-raw.wav",
      "snrl -f22.05 speech-stereo-raw.wav"},
     {{"speech-stereo.wav", stereo_riff()}}},
    // Hints for the usual slips.
    {"UnknownExtension", {"voice.pcm"}, {"voice.pcm"}, {}, "",
     "error: unknown extension.\nhint: a .DAT file plays as 8-bit and a .WAV file as 16-bit samples; -d or -w plays "
     "a file of any other name as 8-bit or 16-bit\n",
     1},
    {"UnknownExtensionPlaysWithAForm", {"VOICE.PCM"}, {"-f44.1", "-d", "voice.pcm"}, {}, played, "", 0},
    {"LongHelp", {}, {"--help"}, {}, "", "error: invalid option.(-)\n" + dos_style, 1, {"snrl '-?'"}},
    {"LongVersion", {}, {"--version"}, {}, "", "error: invalid option.(-)\n" + dos_style, 1, {"snrl '-?'"}},
    {"ShortHelp", {}, {"-h"}, {}, "", "error: invalid option.(h)\n" + dos_style, 1, {"snrl '-?'"}},
    {"AnotherLetter", {}, {"-x"}, {}, "", "error: invalid option.(x)\n" + letters, 1},
    {"RateForFrequency", {}, {"-r22050", "voice"}, {}, "", "error: invalid option.(r)\n" + letters, 1},
    {"UpperCaseLetter", {}, {"-O1", "voice"}, {}, "", "error: invalid option.(O)\n" + letters, 1},
    {"FrequencyInHz", {"voice.dat"}, {"-f22050", "voice"}, {}, "",
     "error: sampling frequency is out of range.\nhint: -f takes kHz: 22050 Hz is -f22.05\n", 1,
     {"snrl -f22.05 voice <- -f22.05"}},
    {"FrequencyInHzOutOfRange", {}, {"-f96000", "voice"}, {}, "",
     "error: sampling frequency is out of range.\nhint: -f takes kHz, from 1.0 to 44.1 (-f22.05 for 22050 Hz)\n", 1},
    {"FrequencyTooLowNoHint", {}, {"-f0.5", "voice"}, {}, "", "error: sampling frequency is out of range.\n", 1},
    {"FrequencyInTheNextArgument", {"voice.dat"}, {"-f", "8", "voice"}, {}, "",
     "error: 'f' option needs value.\nhint: the value goes right after its letter, in the same argument: -f8 (kHz)\n",
     1, {"snrl -f8 voice <- -f8 (kHz)"}},
    {"FrequencyInTheNextArgumentOfAGroup", {"voice.dat"}, {"-df", "11.025", "voice"}, {}, "",
     "error: 'f' option needs value.\nhint: the value goes right after its letter, in the same argument: -df11.025 "
     "(kHz)\n",
     1, {"snrl -df11.025 voice <- -df11.025 (kHz)"}},
    {"OutputInTheNextArgument", {"voice.dat"}, {"-f44.1", "-o", "1", "voice"}, {}, "",
     "error: 'o' option needs value.\nhint: the value goes right after its letter, in the same argument: -o1\n", 1,
     {"snrl -f44.1 -o1 voice <- : -o1"}},
    {"FrequencyWithNothingAfter", {}, {"-f"}, {}, "", "error: 'f' option needs value.\n", 1},
    {"FrequencyThenAName", {}, {"-f", "voice"}, {}, "", "error: 'f' option needs value.\n", 1},
    {"OutputPort", {"voice.dat"}, {"-o2", "voice"}, {}, "",
     "error: invalid output port.\nhint: -o0 plays on the beep speaker, -o1 on the printer port\n", 1,
     {"snrl -f44.1 -o0 voice <- -o0 ", "snrl -f44.1 -o1 voice <- -o1 "}},
    {"MissingPathFromTheRoot", {}, {"/music/x.dat"}, {}, "",
     "error: invalid option.(m)\nhint: an argument that starts with / is a group of options; write the path as "
     "'\\music\\x.dat'\n",
     1},
    // The standard streams as outputs, both alike.
    {"TraceToStandardOutput", {"voice.dat"}, {"voice"}, {{"SNRL_TRACE", "/dev/stdout"}}, "",
     "error: SNRL_TRACE=/dev/stdout" + not_a_stream, 1},
    {"TraceToDash", {"voice.dat"}, {"voice"}, {{"SNRL_TRACE", "-"}}, "", "error: SNRL_TRACE=-" + not_a_stream, 1},
    {"TraceToStandardError", {"voice.dat"}, {"voice"}, {{"SNRL_TRACE", "/dev/stderr"}}, "",
     "error: SNRL_TRACE=/dev/stderr" + not_a_stream, 1},
    {"AudioToDash", {"voice.dat"}, {"voice"}, {{"SNRL_AUDIO", "-"}}, "", "error: SNRL_AUDIO=-" + not_a_stream, 1},
    {"AudioToStandardOutput", {"voice.dat"}, {"voice"}, {{"SNRL_AUDIO", "/dev/stdout"}}, "",
     "error: SNRL_AUDIO=/dev/stdout" + not_a_stream, 1},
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
      {"missing", "Loading wave ... Error! file open failed.\nnote: missing.DAT: No such file or directory\n"},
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
// behind an empty file or another library (one the loader finds but cannot load,
// or that lacks SDL's calls).
TEST(MissingLibrary, NamesItsDebianPackage) {
  TempDir dir;
  dir.write("A.DAT", "\x80\x81");
  fs::create_directories(dir.file("upper"));
  fs::create_directories(dir.file("work"));
  struct Case {
    const char* library;
    const char* audio;
    bool missing;     // else another file in its place
    std::string err;  // the end of the line; empty: the run succeeds
    const char* in_its_place = "/dev/null";  // what the library's name then opens: a library of the same folder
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
      // Present but not SDL 2: another library under its name.
      {"libSDL2-2.0.so.0", "device", false,
       "undefined symbol: SDL_GetError); SNRL_AUDIO=FILE.wav writes a file instead.\n", "libz.so.1"},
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
        "  p=$5; [ \"$p\" = /dev/null ] || p=$d/$5\n"
        "  [ -e \"$d/$1\" ] && { mount --bind \"$p\" \"$d/$1\" || exit 77; }\n"
        "done\n";
    const std::string script = (c.missing ? take_away : hide) + "SNRL_AUDIO=$2 exec \"$3\" a\n";
    const RunResult r = run_binary(
        "/usr/bin/unshare",
        {"-m", "sh", "-c", script, "sh", c.library, c.audio, snrl_binary(), dir.path(), c.in_its_place},
        {.cwd = dir.path()});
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
