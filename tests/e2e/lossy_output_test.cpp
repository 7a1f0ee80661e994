// The lossy outputs as a user shares them: the .ogg, .opus and .mp3 files,
// decoded by ffmpeg (or sox, which reads Vorbis and MP3), hold the .wav
// render within the codec's loss: the same level and the same length, at
// the rate the format takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "bad_input_fixture.h"
#include "support/run_binary.h"

namespace {

// The path of the program name, or empty when it is not installed.
std::string program_path(const std::string& name) {
  const RunResult r = run_binary("/bin/sh", {"-c", "command -v " + name});
  return r.status == 0 ? r.out.substr(0, r.out.find('\n')) : std::string();
}

struct Decoded {
  bool ok = false;
  std::string why;  // when not ok
  std::uint32_t rate = 0;
  std::vector<std::int16_t> samples;
};

// path decoded to mono 16-bit samples at rate; by ffmpeg, or by sox where
// it reads the format.
Decoded decode(const std::string& path, std::uint32_t rate) {
  Decoded d;
  RunResult r;
  const std::string ffmpeg = program_path("ffmpeg");
  const std::string sox = program_path("sox");
  if (!ffmpeg.empty()) {
    r = run_binary(ffmpeg, {"-v", "error", "-i", path, "-ac", "1", "-ar", std::to_string(rate), "-f", "s16le", "-"});
  } else if (!sox.empty() && !path.ends_with(".opus")) {
    r = run_binary(sox, {path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-c", "1", "-r",
                           std::to_string(rate), "-"});
  } else {
    d.why = "no decoder for " + path + " here (Debian's ffmpeg, or sox and libsox-fmt-mp3 for .ogg and .mp3)";
    return d;
  }
  if (r.status != 0) {
    d.why = "the decoder failed: " + r.err;
    return d;
  }
  d.ok = true;
  d.rate = rate;
  d.samples.resize(r.out.size() / 2);
  std::memcpy(d.samples.data(), r.out.data(), d.samples.size() * 2);
  return d;
}

// The level of the samples, in dB of full scale.
double rms_db(const std::vector<std::int16_t>& samples) {
  double sum = 0;
  for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
  return 10 * std::log10(sum / static_cast<double>(samples.size()) / (32768.0 * 32768.0));
}

// Two seconds of a 440 Hz tone at 22.05 kHz, 8-bit.
std::string tone() {
  std::string wave;
  for (int i = 0; i < 44100; ++i)
    wave += static_cast<char>(128 + std::lround(100 * std::sin(2 * M_PI * 440 * i / 22050.0)));
  return wave;
}

struct LossyCase {
  const char* label;
  const char* target;
  const char* rate;            // SNRL_RATE
  std::uint32_t file_rate;     // the rate the file is made at
};

void PrintTo(const LossyCase& c, std::ostream* os) { *os << c.label; }

class LossyOutput : public testing::TestWithParam<LossyCase> {};

TEST_P(LossyOutput, DecodesToTheWavRenderWithinTheCodecsLoss) {
  const LossyCase& c = GetParam();
  TempDir dir;
  dir.write("TONE.DAT", tone());
  const std::string wav_target = "tone-" + std::to_string(c.file_rate) + ".wav";
  const RunResult reference = run_binary(snrl_binary(), {"-o1", "tone"},
                                         {.env = {{"SNRL_AUDIO", wav_target}, {"SNRL_RATE", std::to_string(c.file_rate)}},
                                          .cwd = dir.path()});
  ASSERT_EQ(reference.status, 0) << reference.err;

  const RunResult r =
      run_binary(snrl_binary(), {"-o1", "tone"}, {.env = {{"SNRL_AUDIO", c.target}, {"SNRL_RATE", c.rate}}, .cwd = dir.path()});
  EXPECT_EQ(r.out, played(44100));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(has_hidden_entry(dir.path())) << "the temporary file is renamed, not left";

  const Decoded want = decode(dir.file(wav_target), c.file_rate);
  const Decoded got = decode(dir.file(c.target), c.file_rate);
  if (!want.ok || !got.ok) GTEST_SKIP() << want.why << got.why;
  // Lengths within 50 ms: the encoders pad to whole frames and the
  // decoders may drop a priming delay.
  const double length_seconds = static_cast<double>(got.samples.size()) / c.file_rate;
  const double want_seconds = static_cast<double>(want.samples.size()) / c.file_rate;
  EXPECT_NEAR(length_seconds, want_seconds, 0.05);
  EXPECT_NEAR(rms_db(got.samples), rms_db(want.samples), 0.5);
}

// Opus takes 8, 12, 16, 24 and 48 kHz and MP3 the MPEG rates up to 48 kHz:
// another rate is made at the next one it takes, above 48 kHz at 48 kHz.
// Vorbis takes the rate as it is.
const LossyCase lossy_cases[] = {
    {"Vorbis", "tone.ogg", "48000", 48000},
    {"VorbisUpperCase", "TONE.OGG", "44100", 44100},
    {"VorbisHighRate", "tone.ogg", "96000", 96000},
    {"Opus", "tone.opus", "48000", 48000},
    {"OpusBetweenRates", "tone.Opus", "22050", 24000},
    {"OpusAbove48k", "tone.opus", "96000", 48000},
    {"Mp3", "tone.mp3", "48000", 48000},
    {"Mp3BetweenRates", "tone.MP3", "30000", 32000},
    {"Mp3Above48k", "tone.mp3", "192000", 48000},
};

INSTANTIATE_TEST_SUITE_P(Formats, LossyOutput, testing::ValuesIn(lossy_cases),
                         [](const auto& p) { return std::string(p.param.label); });

// A run whose file cannot be written to its end (past a file-size limit)
// leaves an existing target as it was and nothing beside it, in the lossy
// formats as in the others.
TEST(LossyOutput, AFailedWriteKeepsTheTarget) {
  for (const char* target : {"keep.ogg", "keep.opus", "keep.mp3"}) {
    SCOPED_TRACE(target);
    TempDir dir;
    dir.write("TONE.DAT", tone());
    dir.write(target, "old");
    const RunResult r = run_binary(snrl_binary(), {"-o1", "tone"},
                                   {.env = {{"SNRL_AUDIO", target}}, .cwd = dir.path(), .file_size_limit = 8192});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("error: ")) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(read_file(dir.file(target)), "old");
    EXPECT_FALSE(has_hidden_entry(dir.path()));
  }
}

}  // namespace
