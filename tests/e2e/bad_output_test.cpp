// Bad output on the built binary, end to end: every bad setting, outputs
// that would destroy another file or cannot be written, and signals in the
// middle of a run. Each case wants one clear message, the right status,
// and nothing lost: the folder the run worked in holds exactly what it held
// before (an existing target untouched, no hidden temporary file left
// behind).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "bad_input_fixture.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

// ---- Settings ------------------------------------------------------------

struct SettingCase {
  const char* label;
  const char* variable;
  std::string value;
  // A value that cannot be read is refused as the program starts; one that
  // reads well but cannot be opened (a device, a trace file) when the
  // machine starts, at the first hardware operation, with the open
  // "Playing wave ... " line ended first.
  bool at_start = true;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.label; }

class BadSetting : public testing::TestWithParam<SettingCase> {};

// One line naming the variable, status 1, and no sound file (nor trace)
// made. A value refused at the start is all that is printed, whatever the
// command line: with no arguments at all (the usage banner) or with a bad
// option, it is not looked at.
TEST_P(BadSetting, OneLineNamingTheVariable) {
  const SettingCase& c = GetParam();
  TempDir dir;
  dir.write("A.DAT", noise(100));
  const Snapshot before = snapshot(dir.path());
  std::vector<std::pair<std::string, std::string>> env{{"SNRL_AUDIO", "new.wav"}, {"SDL_AUDIODRIVER", "dummy"}};
  if (std::string(c.variable) == "SNRL_AUDIO") env.clear();
  env.emplace_back(c.variable, c.value);
  if (std::string(c.label) == "AudioDriverMissing") env.emplace_back("SDL_AUDIODRIVER", "nosuchdriver");
  std::vector<std::vector<std::string>> command_lines{{"a"}};
  if (c.at_start) command_lines.insert(command_lines.end(), {{}, {"-x", "a"}});
  for (const std::vector<std::string>& args : command_lines) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
    const RunResult r = run_binary(snrl_binary(), args, {.env = env, .cwd = dir.path()});
    EXPECT_EQ(r.out, c.at_start ? "" : loaded(100) + playing + "\n");
    expect_one_error_line(r.err);
    EXPECT_TRUE(r.err.starts_with("error: ")) << r.err;
    EXPECT_NE(r.err.find(c.variable), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.signal, 0);
    EXPECT_TRUE(before == snapshot(dir.path())) << "left changed:" << differences(before, snapshot(dir.path()));
  }
}

const SettingCase setting_cases[] = {
    {"AudioEmpty", "SNRL_AUDIO", ""},
    {"AudioUnknownWord", "SNRL_AUDIO", "speaker"},
    {"AudioDeviceKeywordNoName", "SNRL_AUDIO", "DEVICE:"},
    {"AudioTrailingSpace", "SNRL_AUDIO", "none "},
    {"AudioDeviceNoName", "SNRL_AUDIO", "device:"},
    {"AudioDeviceMissing", "SNRL_AUDIO", "device:no such device", false},
    {"AudioDriverMissing", "SNRL_AUDIO", "device", false},
    {"AudioOtherExtension", "SNRL_AUDIO", "out.aac"},
    {"AudioOnlyExtension", "SNRL_AUDIO", ".wav"},
    {"AudioOnlyExtensionInCapitals", "SNRL_AUDIO", ".WAV"},
    {"AudioOnlyExtensionInFolder", "SNRL_AUDIO", "sub/.flac"},
    {"ClockEmpty", "SNRL_CLOCK", ""},
    {"ClockNear", "SNRL_CLOCK", "2.4577"},
    {"ClockWhole", "SNRL_CLOCK", "2"},
    {"ClockTrailingZero", "SNRL_CLOCK", "2.45760"},
    {"ClockHertz", "SNRL_CLOCK", "2457600"},
    {"RateEmpty", "SNRL_RATE", ""},
    {"RateLow", "SNRL_RATE", "7999"},
    {"RateHigh", "SNRL_RATE", "192001"},
    {"RateSuffix", "SNRL_RATE", "48k"},
    {"RateNegative", "SNRL_RATE", "-1"},
    {"RatePlus", "SNRL_RATE", "+48000"},
    {"RateExponent", "SNRL_RATE", "1e4"},
    {"RateFraction", "SNRL_RATE", "48000.0"},
    {"RateSpace", "SNRL_RATE", " 48000"},
    {"RateHugeDigits", "SNRL_RATE", "99999999999999999999999999999948000"},
    {"RateWrapsTo48000", "SNRL_RATE", "4295015296"},  // 2^32 + 48000 would wrap in 32 bits
    {"TraceEmpty", "SNRL_TRACE", ""},
    {"TraceMissingFolder", "SNRL_TRACE", "nosuch/trace.txt", false},
    {"TraceFolder", "SNRL_TRACE", ".", false},
    {"TraceUnderAFile", "SNRL_TRACE", "A.DAT/trace.txt", false},
    {"DumpMissingFolder", "SNRL_TRACE", "nosuch/trace.vcd", false},
    {"DumpUnderAFile", "SNRL_TRACE", "A.DAT/trace.VCD", false},
    {"ProgressEmpty", "SNRL_PROGRESS", ""},
    {"ProgressWord", "SNRL_PROGRESS", "yes"},
    {"ProgressNotAWord", "SNRL_PROGRESS", "OFF!"},
    {"SpeakerEmpty", "SNRL_SPEAKER", ""},
    {"SpeakerWord", "SNRL_SPEAKER", "yes"},
    {"SpeakerOrder", "SNRL_SPEAKER", "hp3@120+lp9@4800"},
    {"SpeakerCorner", "SNRL_SPEAKER", "lp2@30000"},
};

INSTANTIATE_TEST_SUITE_P(Settings, BadSetting, testing::ValuesIn(setting_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// ---- Outputs that would destroy another file ------------------------------

struct ClobberCase {
  const char* label;
  const char* wave;  // the file on disk, played by its name
  std::vector<std::pair<std::string, std::string>> env;
  std::string err;
};

void PrintTo(const ClobberCase& c, std::ostream* os) { *os << c.label; }

class Clobbering : public testing::TestWithParam<ClobberCase> {};

// The wave is read before the machine starts, so an output over it would
// replace the only copy; the trace over the sound file would do the same to
// an existing target; and a trace must not be emptied by a run that fails to
// open its sound.
TEST_P(Clobbering, RefusedAndEveryFileKept) {
  const ClobberCase& c = GetParam();
  TempDir dir;
  dir.write(c.wave, noise(100));
  dir.write(TARGET, target_bytes);
  dir.write("trace.txt", "an earlier trace\n");
  fs::create_directories(dir.file("sub"));
  fs::create_symlink("song.wav", dir.file("alias.wav"));
  fs::create_directory_symlink("sub", dir.file("subl"));
  const Snapshot before = snapshot(dir.path());
  // "{dir}" in a value or the line stands for the run's folder.
  auto with_dir = [&](std::string text) {
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir.path());
    return text;
  };
  std::vector<std::pair<std::string, std::string>> env;
  for (const auto& [name, value] : c.env) env.emplace_back(name, with_dir(value));
  const RunResult r = run_binary(snrl_binary(), {"-d", c.wave}, {.env = env, .cwd = dir.path()});
  EXPECT_EQ(r.out, loaded(100) + playing + "\n");
  EXPECT_EQ(r.err, with_dir(c.err));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(before == snapshot(dir.path())) << "left changed:" << differences(before, snapshot(dir.path()));
}

const ClobberCase clobber_cases[] = {
    {"TraceOverTheWave", "a.dat", {{"SNRL_AUDIO", "none"}, {"SNRL_TRACE", "a.dat"}},
     "error: SNRL_TRACE=a.dat is the wave being played; name another file.\n"},
    {"SoundOverTheWave", "song.wav", {{"SNRL_AUDIO", "song.wav"}},
     "error: SNRL_AUDIO=song.wav is the wave being played; name another file.\n"},
    {"SoundOverTheWaveByAnotherName", "song.wav", {{"SNRL_AUDIO", "./song.wav"}},
     "error: SNRL_AUDIO=./song.wav is the wave being played; name another file.\n"},
    {"TraceOverTheSound", "a.dat", {{"SNRL_AUDIO", TARGET}, {"SNRL_TRACE", TARGET}},
     std::string("error: SNRL_TRACE and SNRL_AUDIO name the same file (") + TARGET + ").\n"},
    // Two spellings of one file, whether it exists or not: the folder
    // (device and inode) and the final name decide.
    {"TraceOverTheNewSoundUpAndDown", "a.dat", {{"SNRL_AUDIO", "q.wav"}, {"SNRL_TRACE", "sub/../q.wav"}},
     "error: SNRL_TRACE and SNRL_AUDIO name the same file (sub/../q.wav).\n"},
    {"TraceOverTheNewSoundDotSlash", "a.dat", {{"SNRL_AUDIO", "y.wav"}, {"SNRL_TRACE", "./y.wav"}},
     "error: SNRL_TRACE and SNRL_AUDIO name the same file (./y.wav).\n"},
    {"TraceOverTheNewSoundFromTheRoot", "a.dat", {{"SNRL_AUDIO", "z.wav"}, {"SNRL_TRACE", "{dir}/z.wav"}},
     "error: SNRL_TRACE and SNRL_AUDIO name the same file ({dir}/z.wav).\n"},
    {"TraceOverTheNewSoundThroughAFolderLink", "a.dat", {{"SNRL_AUDIO", "sub/w.wav"}, {"SNRL_TRACE", "subl/w.wav"}},
     "error: SNRL_TRACE and SNRL_AUDIO name the same file (subl/w.wav).\n"},
    {"TraceOverTheSoundUpAndDown", "a.dat", {{"SNRL_AUDIO", TARGET}, {"SNRL_TRACE", std::string("sub/../") + TARGET}},
     std::string("error: SNRL_TRACE and SNRL_AUDIO name the same file (sub/../") + TARGET + ").\n"},
    {"SoundOverTheWaveThroughALink", "song.wav", {{"SNRL_AUDIO", "alias.wav"}},
     "error: SNRL_AUDIO=alias.wav is the wave being played; name another file.\n"},
    {"TraceOverTheWaveUpAndDown", "a.dat", {{"SNRL_AUDIO", "none"}, {"SNRL_TRACE", "sub/../a.dat"}},
     "error: SNRL_TRACE=sub/../a.dat is the wave being played; name another file.\n"},
    {"TraceKeptWhenTheDeviceFails", "a.dat",
     {{"SNRL_AUDIO", "device"}, {"SDL_AUDIODRIVER", "nosuchdriver"}, {"SNRL_TRACE", "trace.txt"}},
     "error: no audio device could be opened (Audio target 'nosuchdriver' not available); SNRL_AUDIO=FILE.wav "
     "writes a file instead.\n"},
};

INSTANTIATE_TEST_SUITE_P(Outputs, Clobbering, testing::ValuesIn(clobber_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// ---- Outputs that cannot be written ----------------------------------------

struct OutputCase {
  const char* label;
  std::string target;  // SNRL_AUDIO, relative to the run's folder unless absolute
  std::uint64_t file_size_limit = 0;
  bool needs_non_root = false;  // a permission case that root would pass
};

// A target that cannot be opened is refused as the machine starts, a write
// that fails later where it fails: either way the playback ends there,
// without its last word, its open line ended before the message.
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.label; }

class UnwritableOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(UnwritableOutput, RefusedAndTargetKept) {
  const OutputCase& c = GetParam();
  if (c.needs_non_root && geteuid() == 0) GTEST_SKIP() << "root writes through permission bits";
  TempDir dir;
  // Four seconds of noise: several write batches of the WAV file.
  dir.write("A.DAT", noise(88200));
  fs::create_directories(dir.file("out.wav"));  // a folder where a file is named
  fs::create_directories(dir.file("locked"));
  dir.write("locked/" + std::string(TARGET), target_bytes);
  dir.write("readonly.wav", target_bytes);
  dir.write(TARGET, target_bytes);
  dir.write("keep.flac", target_bytes);
  fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(dir.file("readonly.wav"), fs::perms::owner_read);
  const Snapshot before = snapshot(dir.path());

  const RunResult r = run_binary(snrl_binary(), {"a"},
                                 {.env = {{"SNRL_AUDIO", c.target}},
                                  .cwd = dir.path(),
                                  .file_size_limit = c.file_size_limit});
  EXPECT_EQ(r.out, loaded(88200) + playing + "\n");
  expect_one_error_line(r.err);
  EXPECT_TRUE(r.err.starts_with("error: cannot write " + c.target + ": ")) << r.err;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.signal, 0);
  EXPECT_TRUE(before == snapshot(dir.path())) << "left changed:" << differences(before, snapshot(dir.path()));
}

const OutputCase output_cases[] = {
    {"MissingFolder", "nosuch/out.wav"},
    {"FolderIsAFile", "A.DAT/out.wav"},
    {"TargetIsAFolder", "out.wav"},
    {"UnderProc", "/proc/snrl-test.wav"},
    {"UnderSys", "/sys/snrl-test.flac"},
    {"FullDiskWav", TARGET, 16384},
    {"FullDiskFlac", "keep.flac", 512},  // FLAC of near silence is tiny: a small limit
    {"FullDiskAtOnce", TARGET, 1},
    {"ReadOnlyFolder", "locked/keep.wav", 0, true},
    {"ReadOnlyTarget", "readonly.wav", 0, true},
};

INSTANTIATE_TEST_SUITE_P(Targets, UnwritableOutput, testing::ValuesIn(output_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// ---- Signals ---------------------------------------------------------------

struct SignalCase {
  const char* label;
  int sig;
  bool device;     // else a file render
  int ignored = 0;  // a signal sent first, which the run must live through
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.label; }

class Interrupted : public testing::TestWithParam<SignalCase> {};

// The largest wave at 1 kHz renders over a thousand seconds of sound, far
// longer than the wait for its outputs to be open. Whatever signal ends the
// run (SIGPIPE does not), SIGKILL included, the folder is left as it was, an existing trace
// too: the render and the trace go to files with no name until they are
// complete.
TEST_P(Interrupted, EndsByTheSignalAndKeepsTheTarget) {
  const SignalCase& c = GetParam();
  TempDir dir;
  dir.write("BIG.DAT", noise(1048560));
  dir.write(TARGET, target_bytes);
  dir.write("trace.txt", "an earlier trace\n");
  const Snapshot before = snapshot(dir.path());
  std::vector<std::pair<std::string, std::string>> env{{"SNRL_AUDIO", TARGET}, {"SNRL_TRACE", "trace.txt"}};
  if (c.device) env = {{"SNRL_AUDIO", "device"}, {"SDL_AUDIODRIVER", "dummy"}, {"SNRL_TRACE", "trace.txt"}};
  const int outputs = c.device ? 1 : 2;

  RunningBinary run(snrl_binary(), {"-f1.0", "big"}, {.env = env, .cwd = dir.path(), .timeout_seconds = 30});
  const bool started =
      run.wait_until([&] { return open_temporary_files(run.pid(), dir.path()) == outputs; }, 10000);
  ASSERT_TRUE(started) << "the run did not get under way";
  if (c.ignored) {
    run.send_signal(c.ignored);
    run.wait_until([] { return false; }, 100);
  }
  run.send_signal(c.sig);
  const RunResult r = run.finish();
  EXPECT_EQ(r.signal, c.sig) << "status " << r.status << ": " << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(before == snapshot(dir.path())) << "left changed:" << differences(before, snapshot(dir.path()));
}

const SignalCase signal_cases[] = {
    {"FileSigint", SIGINT, false},   {"FileSigterm", SIGTERM, false},     {"FileSighup", SIGHUP, false},
    {"FileSigquit", SIGQUIT, false}, {"FileSigalrm", SIGALRM, false},
    // SIGPIPE is ignored: a reader that has gone is a failed write of
    // standard output, reported with its line.
    {"FileSigpipeIgnored", SIGTERM, false, SIGPIPE},
    {"FileSigusr1", SIGUSR1, false}, {"FileSigxcpu", SIGXCPU, false},     {"FileSigvtalrm", SIGVTALRM, false},
    {"FileSigkill", SIGKILL, false}, {"DeviceSigint", SIGINT, true},      {"DeviceSigterm", SIGTERM, true},
};

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::ValuesIn(signal_cases),
                         [](const auto& p) { return std::string(p.param.label); });

}  // namespace
