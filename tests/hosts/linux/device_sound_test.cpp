// Device output through SDL's own drivers: disk captures what reached the
// device, dummy consumes in real time. Each case runs in a forked child that
// sets SDL_AUDIODRIVER first, since SDL reads it once per process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "sound_fixture.h"
#include "support/run_binary.h"

namespace {

MachineSettings device_settings(const std::string& name = "", std::uint32_t rate = 48000) {
  MachineSettings s;
  s.audio = MachineSettings::Audio::device;
  s.device_name = name;
  s.rate = rate;
  s.speaker = SpeakerBand{};  // as file_settings: the line itself
  return s;
}

// Plays periods in the child and reports the outcome as the exit status.
// With pause, the child stops for that long once the first 10 ms chunk has
// gone to the device, as a program held up in its first milliseconds.
int play_on_device(int fd, const MachineSettings& settings, std::uint64_t periods, std::uint32_t period,
                   std::chrono::milliseconds pause = {}) {
  std::string error;
  auto sound = open_sound_output(settings, error);
  if (!sound) {
    send(fd, error);
    return 1;
  }
  const std::uint64_t first_chunk = 2457600 / 100 / period + 1;
  bool ok = play_periods(*sound, first_chunk, period, error);
  if (ok && pause.count() > 0) usleep(static_cast<useconds_t>(pause.count() * 1000));
  for (std::uint64_t k = first_chunk; ok && k < periods; ++k) {
    ok = apply_period(*sound, k, period, error) && sound->advance((k + 1) * period, error);
  }
  if (!ok || !sound->finish(end_clock(periods, period), error)) {
    send(fd, error);
    return 2;
  }
  return 0;
}

std::vector<std::int16_t> without_leading_zeros(const std::vector<std::int16_t>& v) {
  auto first = std::find_if(v.begin(), v.end(), [](std::int16_t s) { return s != 0; });
  return {first, v.end()};
}

// What reached the device is the file output of the same playback: the
// capture may open with silence (the device ran before the first chunk) and
// end with silence (the buffer after the last), and holds nothing else.
// Also when the program stops for longer than a chunk right after its
// first one: the device must not have started on that chunk alone and
// filled the pause with silence.
//
// The disk driver takes a buffer every DISK_DELAY_MS instead of every
// buffer's length (about 11 ms at 48 kHz), so the device plays at a
// fraction of real time and the program, which keeps its lead in audio,
// has that many times the slack: a busy machine that holds it up for a
// few hundred milliseconds cannot let the queue run dry and put silence
// between two chunks. The pacing itself is the dummy driver's test below.
constexpr const char* DISK_DELAY_MS = "100";
class DiskCapture : public testing::TestWithParam<int> {};

TEST_P(DiskCapture, DeviceReceivesTheFileOutput) {
  TempDir dir;
  const std::string capture = dir.file("capture.raw");
  const std::uint64_t periods = 2457600 / 56 / 4;  // a quarter of a second

  ChildResult child = run_child([&](int fd) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", DISK_DELAY_MS, 1);
    return play_on_device(fd, device_settings(), periods, 56, std::chrono::milliseconds(GetParam()));
  });
  ASSERT_EQ(child.status, 0) << child.message;

  std::string error;
  auto file = open_sound_output(file_settings(dir.file("same.wav")), error);
  ASSERT_TRUE(file) << error;
  ASSERT_TRUE(play_periods(*file, periods, 56, error) && file->finish(end_clock(periods, 56), error)) << error;
  std::vector<std::int16_t> want = without_leading_zeros(read_audio(dir.file("same.wav")).samples);
  ASSERT_GT(want.size(), 10000u);

  std::string raw = read_file(capture);
  std::vector<std::int16_t> captured(raw.size() / 2);
  std::memcpy(captured.data(), raw.data(), captured.size() * 2);
  std::vector<std::int16_t> got = without_leading_zeros(captured);
  ASSERT_GE(got.size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << "the samples differ or a gap came between them";
  EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(want.size()), got.end(),
                          [](std::int16_t s) { return s == 0; }))
      << "only silence may follow the last sample";
}

INSTANTIATE_TEST_SUITE_P(DeviceSound, DiskCapture, testing::Values(0, 60),
                         [](const auto& p) {
                           return p.param == 0 ? std::string("Steady") : std::string("PauseAfterFirstChunk");
                         });

// A second of machine time lasts at least about a second: the queue paces
// the machine. A loaded machine only makes it slower, so the upper bound is
// there to catch a hang, not to time anything.
TEST(DeviceSound, DummyDriverPacesInRealTime) {
  const std::uint64_t periods = 2457600 / 111;  // one second at 22.05 kHz
  auto start = std::chrono::steady_clock::now();
  ChildResult child = run_child([&](int fd) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return play_on_device(fd, device_settings(), periods, 111);
  });
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(child.status, 0) << child.message;
  EXPECT_GE(seconds, 0.8);
  EXPECT_LE(seconds, 30.0);
}

struct MissingDevice {
  const char* label;
  const char* driver;
  const char* name;
};

void PrintTo(const MissingDevice& c, std::ostream* os) { *os << c.label; }

class NoDevice : public testing::TestWithParam<MissingDevice> {};

// No device is one line with SDL's reason and the way to a file instead,
// and nothing else reaches standard error (ALSA's own complaints included).
TEST_P(NoDevice, OpenFailsWithAdvice) {
  const MissingDevice& c = GetParam();
  ChildResult child = run_child([&](int fd) {
    dup2(fd, 2);
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    std::string error;
    auto sound = open_sound_output(device_settings(c.name), error);
    send(2, error);
    return sound ? 3 : 0;
  });
  if (child.status == 3 && std::string(c.driver) == "alsa") GTEST_SKIP() << "this machine has an ALSA device";
  ASSERT_EQ(child.status, 0) << "the device opened";
  const std::string& e = child.message;
  EXPECT_EQ(e.rfind("error: no audio device", 0), 0u) << e;
  EXPECT_NE(e.find("could be opened ("), std::string::npos) << e;
  EXPECT_NE(e.find("SNRL_AUDIO=FILE.wav writes a file instead"), std::string::npos) << e;
  EXPECT_EQ(e.find('\n'), e.size() - 1) << e;
  if (*c.name) {
    EXPECT_NE(e.find(c.name), std::string::npos) << e;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NoDevice,
                         testing::Values(MissingDevice{"UnknownDriver", "snrl-no-such-driver", ""},
                                         MissingDevice{"UnknownDeviceName", "dummy", "snrl no such device"},
                                         MissingDevice{"AlsaWithoutCard", "alsa", ""}),
                         [](const auto& case_info) { return std::string(case_info.param.label); });

}  // namespace
