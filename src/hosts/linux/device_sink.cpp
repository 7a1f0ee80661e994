#include "hosts/linux/device_sink.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "hosts/common/settings.h"
#include "hosts/linux/sdl_audio.h"
#include "hosts/linux/shared_library.h"

namespace {

using std::chrono::microseconds;
using std::chrono::steady_clock;

constexpr auto STALL_LIMIT = std::chrono::seconds(2);  // a queue that takes nothing this long has failed
constexpr auto LONGEST_NAP = std::chrono::milliseconds(500);

// SDL's messages are single lines in practice; make sure of it.
std::string sdl_reason(const SdlAudio& sdl) {
  std::string reason = sdl.GetError();
  for (char& c : reason) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return reason.empty() ? "unknown reason" : reason;
}

// alsa-lib prints its own complaints on standard error (eight lines when
// there is no sound card at all) while SDL probes it; the failure reaches the
// user once, through SDL's reason. SDL loads the same shared library, so a
// handler set here applies to its calls too.
extern "C" void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// SDL's own log lines (the disk driver's notice, a backend's warnings) go
// to standard error while the "Playing wave ... " line is open there on a
// terminal, and would land inside it. A failure reaches the user through
// SDL's reason.
extern "C" void ignore_sdl_log(void*, int, SDL_LogPriority, const char*) {}

void quieten_alsa() {
  static bool done = false;
  if (done) return;
  done = true;
  std::string reason;
  const SharedLibrary alsa("libasound.so.2", reason);
  if (!alsa.handle()) return;  // no ALSA here: nothing to quieten
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  int (*set_handler)(Handler) = nullptr;
  if (alsa.bind("snd_lib_error_set_handler", set_handler, reason)) set_handler(ignore_alsa_error);
}

// The device buffer, in sample frames: the power of two nearest above 80 ms
// (85 ms at 48 kHz). The driver's thread wakes once a buffer, and on this
// kind of machine each wake-up costs more CPU time than the device's work.
Uint16 buffer_frames(std::uint32_t rate) {
  Uint16 frames = 64;
  while (frames < rate * 2 / 25 && frames < 16384) frames = static_cast<Uint16>(frames * 2);
  return frames;
}

// The end of every line about the device: the way round it.
std::string advice() { return std::string("; ") + AUDIO_SETTING + "=FILE.wav writes a file instead.\n"; }

// SDL's audio subsystem, started; null with error set when it cannot be.
// The caller quits the subsystem again.
const SdlAudio* start_audio(std::string& error) {
  std::string missing;
  const SdlAudio* sdl = sdl_audio(missing);
  if (!sdl) {
    error = "error: no audio device could be opened (" + missing + ")" + advice();
    return nullptr;
  }
  // SDL would otherwise turn SIGINT and SIGTERM into quit events that
  // nobody reads; the program is to end by them as usual.
  sdl->SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
  sdl->LogSetOutputFunction(ignore_sdl_log, nullptr);
  quieten_alsa();
  if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = "error: no audio device could be opened (" + sdl_reason(*sdl) + ")" + advice();
    return nullptr;
  }
  return sdl;
}

class DeviceSink final : public Sink {
 public:
  DeviceSink() = default;
  ~DeviceSink() override { abandon(); }

  bool open(const std::string& name, std::uint32_t rate, std::string& error);

  std::uint32_t rate() const override { return rate_; }
  // Queues the chunk and, once full_frames_ wait, sleeps until no more than
  // low_frames_ do: one sleep, mostly, for the twenty or so chunks that
  // fill the queue again.
  bool write(std::span<const std::int16_t> samples, std::string& error) override {
    if (!queue(samples, error)) return false;
    const std::uint32_t queued = queued_frames();
    if (queued < full_frames_) return true;
    if (!playing_) play();
    return wait_until_queued(low_frames_, error);
  }
  bool finish(std::string& error) override;
  void abandon() override;

 private:
  bool queue(std::span<const std::int16_t> samples, std::string& error);
  // The device starts once the queue is full. Started at once, its first
  // buffer could be taken while only the first 10 ms chunk was queued, and
  // padded with silence: a gap between the first two chunks. A pause of
  // the program in its first milliseconds (a page fault, another process
  // on the core) now finds the whole queue in hand.
  void play() {
    sdl_->PauseAudioDevice(device_, 0);
    playing_ = true;
  }
  // Sleeps until at most frames remain queued, each sleep as long as the
  // device takes to play the excess and half a buffer more: it takes a
  // buffer at a time, so the queue falls in steps. Fails when the device
  // stops or takes nothing for STALL_LIMIT.
  bool wait_until_queued(std::uint32_t frames, std::string& error);
  std::uint32_t queued_frames() const { return sdl_->GetQueuedAudioSize(device_) / sizeof(std::int16_t); }
  microseconds duration_of(std::uint64_t frames) const { return microseconds(frames * 1000000 / rate_); }

  const SdlAudio* sdl_ = nullptr;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  bool playing_ = false;
  std::uint32_t rate_ = 0;
  Uint16 buffer_ = 0;  // the device buffer the driver gave, in frames
  // The queue, in frames: refilled to full_frames_, twice low_frames_,
  // whenever it has fallen to low_frames_: two buffers and at least 100 ms,
  // so that the device finds a buffer in hand even when the program is
  // held up for a buffer's length.
  std::uint32_t low_frames_ = 0;
  std::uint32_t full_frames_ = 0;
};

bool DeviceSink::open(const std::string& name, std::uint32_t rate, std::string& error) {
  sdl_ = start_audio(error);
  if (!sdl_) return false;
  subsystem_ = true;

  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rate);
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = buffer_frames(rate);
  SDL_AudioSpec have{};
  device_ = sdl_->OpenAudioDevice(name.empty() ? nullptr : name.c_str(), 0, &want, &have,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0 || have.freq <= 0) {
    const std::string which = name.empty() ? "" : " '" + name + "'";
    error = "error: no audio device" + which + " could be opened (" + sdl_reason(*sdl_) + ")" + advice();
    abandon();
    return false;
  }
  rate_ = static_cast<std::uint32_t>(have.freq);
  buffer_ = have.samples;
  low_frames_ = std::max(2u * buffer_, rate_ / 10);
  full_frames_ = 2u * low_frames_;
  return true;
}

bool DeviceSink::queue(std::span<const std::int16_t> samples, std::string& error) {
  if (device_ == 0) {
    error = "error: the audio device is closed.\n";
    return false;
  }
  if (samples.empty()) return true;
  if (sdl_->QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size_bytes())) != 0) {
    error = "error: the audio device failed (" + sdl_reason(*sdl_) + ").\n";
    return false;
  }
  return true;
}

bool DeviceSink::wait_until_queued(std::uint32_t frames, std::string& error) {
  std::uint32_t queued = queued_frames();
  std::uint32_t least = queued;
  auto progress = steady_clock::now();
  while (queued > frames) {
    if (sdl_->GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING) {
      error = "error: the audio device stopped playing.\n";
      return false;
    }
    auto nap = duration_of(queued - frames + buffer_ / 2u);
    if (nap > LONGEST_NAP) nap = LONGEST_NAP;
    std::this_thread::sleep_for(nap);
    queued = queued_frames();
    if (queued < least) {
      least = queued;
      progress = steady_clock::now();
    } else if (steady_clock::now() - progress > STALL_LIMIT) {
      error = "error: the audio device stopped taking sound.\n";
      return false;
    }
  }
  return true;
}

bool DeviceSink::finish(std::string& error) {
  if (device_ == 0) {
    error = "error: the audio device is closed.\n";
    return false;
  }
  if (!playing_) play();  // a wave shorter than the lead
  bool ok = wait_until_queued(0, error);
  // The last samples left the queue for the device's buffer; let it play.
  if (ok) std::this_thread::sleep_for(duration_of(buffer_));
  abandon();
  return ok;
}

void DeviceSink::abandon() {
  if (device_ != 0) {
    sdl_->ClearQueuedAudio(device_);
    sdl_->CloseAudioDevice(device_);
    device_ = 0;
  }
  if (subsystem_) {
    sdl_->QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
}

}  // namespace

std::unique_ptr<Sink> open_device_sink(const std::string& name, std::uint32_t rate, std::string& error) {
  auto sink = std::make_unique<DeviceSink>();
  if (!sink->open(name, rate, error)) return nullptr;
  return sink;
}

bool list_audio_devices(std::vector<std::string>& names, std::string& error) {
  const SdlAudio* sdl = start_audio(error);
  if (!sdl) return false;
  const int count = sdl->GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    if (const char* name = sdl->GetAudioDeviceName(i, 0)) names.emplace_back(name);
  }
  sdl->QuitSubSystem(SDL_INIT_AUDIO);
  if (names.empty()) {
    error = "error: no audio devices were found" + advice();
    return false;
  }
  return true;
}
