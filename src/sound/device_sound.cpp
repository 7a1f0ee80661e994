#include "sound/device_sound.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "sound/render_chunk.h"
#include "sound/sdl_audio.h"
#include "sound/synth/synth.h"

namespace {

using std::chrono::microseconds;
using std::chrono::steady_clock;

constexpr std::uint32_t QUEUED_MS = 50;            // audio kept ahead of the device
constexpr auto STALL_LIMIT = std::chrono::seconds(2);  // a queue that takes nothing this long has failed
constexpr auto LONGEST_NAP = std::chrono::milliseconds(100);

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

void quieten_alsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;  // no ALSA here: nothing to quieten; kept loaded otherwise
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler) set_handler(ignore_alsa_error);
}

// The device buffer, in sample frames: the power of two nearest above 10 ms,
// short enough that 50 ms of queue is several buffers ahead.
Uint16 buffer_frames(std::uint32_t rate) {
  Uint16 frames = 64;
  while (frames < rate / 100 && frames < 8192) frames = static_cast<Uint16>(frames * 2);
  return frames;
}

class DeviceSound final : public Sound {
 public:
  ~DeviceSound() override { abandon(); }

  bool start(const SoundSettings& settings, std::string& error);

  bool advance(std::uint64_t clock, std::string& error) override {
    if (!chunk_->due(clock)) return true;
    take_changes();
    synth_->render(clock, samples_);
    if (!queue(error)) return false;
    if (!playing_) {
      if (queued_frames() < ahead_frames_) return true;
      play();
    }
    return wait_until_queued(ahead_frames_, error);
  }

  bool finish(std::uint64_t clock, std::string& error) override;
  void abandon() override;

 private:
  void record_full() override { take_changes(); }
  void take_changes() {
    if (synth_) synth_->apply(recorded());
    record_to(record_);
  }
  bool queue(std::string& error);
  // The device starts once the whole lead is queued. Started at once, its
  // first buffer could be taken while only the first 10 ms chunk was
  // queued, and padded with silence: a gap of a millisecond or so between
  // the first two chunks. A pause of the program in its first milliseconds
  // (a page fault, another process on the core) now finds 50 ms in hand.
  void play() {
    sdl_->PauseAudioDevice(device_, 0);
    playing_ = true;
  }
  // Sleeps until at most frames remain queued. Fails when the device stops
  // or takes nothing for STALL_LIMIT.
  bool wait_until_queued(std::uint32_t frames, std::string& error);
  std::uint32_t queued_frames() const { return sdl_->GetQueuedAudioSize(device_) / sizeof(std::int16_t); }
  microseconds duration_of(std::uint64_t frames) const {
    return microseconds(frames * 1000000 / static_cast<std::uint64_t>(rate_));
  }

  const SdlAudio* sdl_ = nullptr;
  std::optional<Synth> synth_;
  std::optional<RenderChunk> chunk_;
  std::vector<std::int16_t> samples_;
  LineChange record_[1024];  // about 10 ms of a playback: two changes a sample
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  bool playing_ = false;
  int rate_ = 0;
  Uint16 buffer_ = 0;           // the device buffer the driver gave, in frames
  std::uint32_t ahead_frames_ = 0;
};

bool DeviceSound::start(const SoundSettings& settings, std::string& error) {
  const std::string advice = "; SNRL_AUDIO=FILE.wav writes a file instead.\n";
  std::string missing;
  sdl_ = sdl_audio(missing);
  if (!sdl_) {
    error = "error: no audio device could be opened (" + missing + ")" + advice;
    return false;
  }
  // SDL would otherwise turn SIGINT and SIGTERM into quit events that
  // nobody reads; the program is to end by them as usual.
  sdl_->SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
  quieten_alsa();
  if (sdl_->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = "error: no audio device could be opened (" + sdl_reason(*sdl_) + ")" + advice;
    return false;
  }
  subsystem_ = true;

  SDL_AudioSpec want{};
  want.freq = static_cast<int>(settings.rate);
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = buffer_frames(settings.rate);
  SDL_AudioSpec have{};
  const char* name = settings.device_name.empty() ? nullptr : settings.device_name.c_str();
  device_ = sdl_->OpenAudioDevice(name, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0 || have.freq <= 0) {
    std::string which = name ? " '" + settings.device_name + "'" : "";
    error = "error: no audio device" + which + " could be opened (" + sdl_reason(*sdl_) + ")" + advice;
    abandon();
    return false;
  }
  rate_ = have.freq;
  buffer_ = have.samples;
  // A driver with buffers longer than 25 ms gets two of them queued, or the
  // queue would run dry each time the device takes a buffer.
  ahead_frames_ = static_cast<std::uint32_t>(rate_) * QUEUED_MS / 1000;
  if (ahead_frames_ < 2u * buffer_) ahead_frames_ = 2u * buffer_;

  synth_.emplace(settings.clock_hz, static_cast<std::uint32_t>(rate_));
  chunk_.emplace(settings.clock_hz);
  samples_.reserve(static_cast<std::size_t>(rate_) / 50 + 16);
  return true;
}

bool DeviceSound::queue(std::string& error) {
  if (samples_.empty()) return true;
  int rc = sdl_->QueueAudio(device_, samples_.data(), static_cast<Uint32>(samples_.size() * sizeof(std::int16_t)));
  samples_.clear();
  if (rc != 0) {
    error = "error: the audio device failed (" + sdl_reason(*sdl_) + ").\n";
    return false;
  }
  return true;
}

bool DeviceSound::wait_until_queued(std::uint32_t frames, std::string& error) {
  std::uint32_t queued = queued_frames();
  std::uint32_t least = queued;
  auto progress = steady_clock::now();
  while (queued > frames) {
    if (sdl_->GetAudioDeviceStatus(device_) != SDL_AUDIO_PLAYING) {
      error = "error: the audio device stopped playing.\n";
      return false;
    }
    auto nap = duration_of(queued - frames);
    if (nap < std::chrono::milliseconds(1)) nap = std::chrono::milliseconds(1);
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

bool DeviceSound::finish(std::uint64_t clock, std::string& error) {
  if (device_ == 0) {
    error = "error: the audio device is closed.\n";
    return false;
  }
  take_changes();
  synth_->finish(clock, samples_);
  bool ok = queue(error);
  if (ok && !playing_) play();  // a wave shorter than the lead
  ok = ok && wait_until_queued(0, error);
  // The last samples left the queue for the device's buffer; let it play.
  if (ok) std::this_thread::sleep_for(duration_of(buffer_));
  abandon();
  return ok;
}

void DeviceSound::abandon() {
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

std::unique_ptr<Sound> open_device_sound(const SoundSettings& settings, std::string& error) {
  auto sound = std::make_unique<DeviceSound>();
  if (!sound->start(settings, error)) return nullptr;
  return sound;
}
