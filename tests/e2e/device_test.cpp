// The built binary on the audio device, through SDL's own drivers: what
// reaches the device is what the file output holds, and the device sets the
// pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <sndfile.h>

#include "support/run_binary.h"

namespace {

// A short tune through either output: a rising tone with a few quiet gaps.
std::string tune(std::size_t n) {
  std::string s(n, '\x80');
  for (std::size_t i = 0; i < n; ++i) {
    if ((i / 2000) % 4 == 3) continue;
    const double phase = static_cast<double>(i * i) * 1e-5;
    s[i] = static_cast<char>(128 + static_cast<int>(100 * ((static_cast<int>(phase) & 1) ? 1 : -1)));
  }
  return s;
}

// The samples without the exact zeros among them: what a device adds of its
// own is silence, before the first samples, after the last, and where it
// found the queue empty (a machine that is slow to take a few milliseconds
// of CPU time, as on a loaded host, cannot refill it in time).
std::vector<std::int16_t> without_zeros(const std::vector<std::int16_t>& v) {
  std::vector<std::int16_t> kept;
  std::copy_if(v.begin(), v.end(), std::back_inserter(kept), [](std::int16_t s) { return s != 0; });
  return kept;
}

std::vector<std::int16_t> wav_samples(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<std::int16_t> s(static_cast<std::size_t>(info.frames));
  sf_read_short(f, s.data(), static_cast<sf_count_t>(s.size()));
  sf_close(f);
  return s;
}

class DeviceOutput : public testing::TestWithParam<const char*> {};

// The disk driver writes what the device was given, at the device's pace
// (so this takes the wave's half second): the file output's samples, in
// order, and nothing but silence besides.
TEST_P(DeviceOutput, DiskDriverGetsTheFileOutput) {
  TempDir dir;
  dir.write("TUNE.DAT", tune(11025));
  RunResult to_file = run_binary(snrl_binary(), {GetParam(), "TUNE"},
                                 {.env = {{"SNRL_AUDIO", "tune.wav"}}, .cwd = dir.path()});
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  RunResult to_device = run_binary(snrl_binary(), {GetParam(), "TUNE"},
                                   {.env = {{"SDL_AUDIODRIVER", "disk"},
                                            {"SDL_DISKAUDIOFILE", dir.file("capture.raw")}},
                                    .cwd = dir.path()});
  ASSERT_EQ(to_device.status, 0) << to_device.err;
  EXPECT_EQ(to_device.out, to_file.out);
  EXPECT_EQ(to_device.err, "") << "SDL's own notice of the disk driver stays off the streams";

  const std::vector<std::int16_t> want = without_zeros(wav_samples(dir.file("tune.wav")));
  ASSERT_GT(want.size(), 20000u);
  const std::string raw = read_file(dir.file("capture.raw"));
  std::vector<std::int16_t> captured(raw.size() / 2);
  std::memcpy(captured.data(), raw.data(), captured.size() * 2);
  EXPECT_TRUE(without_zeros(captured) == want) << "the device got other samples";
}

INSTANTIATE_TEST_SUITE_P(Outputs, DeviceOutput, testing::Values("-o0", "-o1"),
                         [](const auto& p) { return std::string(p.param[2] == '0' ? "Beeper" : "Printer"); });

// A wave of one second takes at least about one second: the player runs as
// fast as the machine lets it, and the machine waits for the device. A
// loaded host only makes it slower, so the upper bound is there to catch a
// hang, not to time anything.
TEST(DevicePacing, OneSecondOfWaveTakesAboutASecond) {
  TempDir dir;
  dir.write("SECOND.DAT", tune(22140));  // 22,140.5 Hz at -f22.05 on 2.4576 MHz
  const auto start = std::chrono::steady_clock::now();
  RunResult r = run_binary(snrl_binary(), {"SECOND"}, {.env = {{"SDL_AUDIODRIVER", "dummy"}}, .cwd = dir.path()});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Loading wave ... OK(22140bytes).\nPlaying wave ... END.\n");
  EXPECT_GE(seconds, 0.8);
  EXPECT_LE(seconds, 30.0);
}

}  // namespace
