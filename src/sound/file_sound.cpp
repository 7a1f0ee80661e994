#include "sound/file_sound.h"

#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <strings.h>
#include <thread>
#include <vector>

#include "sound/handoff.h"
#include "sound/render_chunk.h"
#include "sound/synth/synth.h"
#include "sound/temp_file.h"
#include "sound/writeback.h"

namespace {

bool ends_with_nocase(const std::string& s, const char* suffix) {
  std::size_t n = std::char_traits<char>::length(suffix);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// libsndfile writes through these so that every system error is seen with
// its errno, including those of the header rewrite at close and of FLAC's
// buffered frames, which libsndfile itself reports only as a short count.
struct FileIo {
  int fd = -1;
  int error = 0;  // first errno of a failed write or seek, 0 while all is well
};

// Rendered samples are written in batches of at least this many: a file
// needs no pacing, and a few large writes cost less than many small ones.
constexpr std::size_t WRITE_BATCH = 32768;

sf_count_t io_length(void* user) {
  auto* io = static_cast<FileIo*>(user);
  struct stat st {};
  if (fstat(io->fd, &st) != 0) return -1;
  return st.st_size;
}

sf_count_t io_seek(sf_count_t offset, int whence, void* user) {
  auto* io = static_cast<FileIo*>(user);
  off_t at = lseek(io->fd, static_cast<off_t>(offset), whence);
  if (at < 0 && io->error == 0) io->error = errno;
  return at;
}

sf_count_t io_read(void* ptr, sf_count_t count, void* user) {
  auto* io = static_cast<FileIo*>(user);
  auto* p = static_cast<char*>(ptr);
  sf_count_t done = 0;
  while (done < count) {
    ssize_t n = read(io->fd, p + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

sf_count_t io_write(const void* ptr, sf_count_t count, void* user) {
  auto* io = static_cast<FileIo*>(user);
  auto* p = static_cast<const char*>(ptr);
  sf_count_t done = 0;
  while (done < count) {
    ssize_t n = write(io->fd, p + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (io->error == 0) io->error = n < 0 ? errno : EIO;
      break;
    }
    done += n;
  }
  return done;
}

sf_count_t io_tell(void* user) {
  auto* io = static_cast<FileIo*>(user);
  return lseek(io->fd, 0, SEEK_CUR);
}

// A file needs no pacing, so the synthesis and the writing run on a thread
// of their own beside the machine: the machine records line changes into
// one of a few buffers and hands each full one over with what to do after
// it (nothing more, render up to a clock, or finish), and the render thread
// hands the buffer back once it has applied the changes. The machine waits
// only when every buffer is in flight.
class FileSound final : public Sound {
 public:
  explicit FileSound(const SoundSettings& settings) : settings_(settings), chunk_(settings.clock_hz) {}
  ~FileSound() override { abandon(); }

  bool start(const SoundSettings& settings, std::string& error);

  bool advance(std::uint64_t clock, std::string& error) override {
    if (!chunk_.due(clock)) return true;
    if (failed_flag_.load(std::memory_order_acquire)) return fail(error);
    hand_over(Batch::render, clock);
    return true;
  }

  bool finish(std::uint64_t clock, std::string& error) override;
  void abandon() override;

 private:
  // 64 buffers of 2,048 changes (16 KB, about 20 ms of a playback on the
  // beeper): a megabyte in all. A buffer comes back to the machine only
  // after the render thread's cache has let it go; written again while that
  // core still holds its lines, each store would first have to take its
  // line back, which made the machine's thread two to three times slower.
  static constexpr std::uint32_t BUFFERS = 64;
  static constexpr std::size_t BUFFER_CHANGES = 2048;

  struct Batch {
    enum Then : std::uint8_t { apply, render, finish, stop };
    Then then;
    std::uint8_t buffer;
    std::uint16_t count;
    std::uint64_t clock;  // render and finish: up to this clock
  };

  void record_full() override { hand_over(Batch::apply, 0); }
  // Sends the recorded changes with what to do after them, and records on
  // into a free buffer (waiting for one if need be). A finish or stop is
  // the last batch: no buffer is taken after it.
  void hand_over(Batch::Then then, std::uint64_t clock);
  void render_thread();
  bool write_out();
  void stop_render_thread();
  bool fail(std::string& error) {
    error = failed_;
    chunk_.next = 0;  // every later advance is due, and so reports the failure
    return false;
  }
  std::string io_failure(const char* fallback);

  SoundSettings settings_;
  RenderChunk chunk_;
  TempFile temp_;
  FileIo io_;
  SNDFILE* file_ = nullptr;
  std::unique_ptr<Writeback> writeback_;  // while file_ is open

  // The machine's side.
  std::uint8_t recording_ = 0;     // the buffer being recorded into
  std::thread render_;
  Handoff<Batch, BUFFERS> to_render_;
  Handoff<std::uint8_t, BUFFERS> free_buffers_;
  std::unique_ptr<LineChange[]> buffers_{new LineChange[BUFFERS * BUFFER_CHANGES]};
  std::span<LineChange> buffer(std::uint8_t index) { return {&buffers_[index * BUFFER_CHANGES], BUFFER_CHANGES}; }

  // The render thread's side, until it has ended. failed_ is written before
  // failed_flag_ is set and read only after it is seen set, or after the
  // thread has ended.
  std::optional<Synth> synth_;
  std::vector<std::int16_t> samples_;
  std::string failed_;  // the error once the output has failed
  std::atomic<bool> failed_flag_{false};
};

void FileSound::hand_over(Batch::Then then, std::uint64_t clock) {
  const std::span<const LineChange> changes = recorded();
  to_render_.push({then, recording_, static_cast<std::uint16_t>(changes.size()), clock});
  if (then == Batch::finish || then == Batch::stop) {
    record_to({});
    return;
  }
  recording_ = free_buffers_.pop();
  record_to(buffer(recording_));
}

void FileSound::render_thread() {
  try {
    // Built here, so that the step table is made while the machine runs.
    synth_.emplace(settings_.clock_hz, settings_.rate);
  } catch (const std::exception& e) {
    failed_ = temp_.failure(std::string("the synthesis cannot start: ") + e.what());
    failed_flag_.store(true, std::memory_order_release);
  }
  for (;;) {
    const Batch batch = to_render_.pop();
    if (batch.then == Batch::stop) return;
    if (!failed_flag_.load(std::memory_order_relaxed)) {
      try {
        synth_->apply(buffer(batch.buffer).first(batch.count));
        if (batch.then == Batch::render) {
          synth_->render(batch.clock, samples_);
          if (samples_.size() >= WRITE_BATCH) write_out();
        } else if (batch.then == Batch::finish) {
          synth_->finish(batch.clock, samples_);
          write_out();
        }
      } catch (const std::exception& e) {
        failed_ = temp_.failure(std::string("internal error in the synthesis: ") + e.what());
        failed_flag_.store(true, std::memory_order_release);
      }
    }
    if (batch.then == Batch::finish) return;
    free_buffers_.push(batch.buffer);
  }
}

std::string FileSound::io_failure(const char* fallback) {
  if (io_.error != 0) return temp_.failure(io_.error);
  return temp_.failure(std::string(fallback));
}

bool FileSound::start(const SoundSettings& settings, std::string& error) {
  const bool flac = ends_with_nocase(settings.path, ".flac");
  if (!flac && !ends_with_nocase(settings.path, ".wav")) {
    error = "error: cannot write " + settings.path + ": the name must end in .wav or .flac\n";
    return false;
  }
  if (!temp_.create(settings.path, error)) return false;

  // Past a file-size limit the kernel would kill the process with SIGXFSZ
  // and leave the temporary file; ignored, the write fails with EFBIG.
  signal(SIGXFSZ, SIG_IGN);

  io_.fd = temp_.fd();
  SF_VIRTUAL_IO vio{io_length, io_seek, io_read, io_write, io_tell};
  SF_INFO info{};
  info.samplerate = static_cast<int>(settings.rate);
  info.channels = 1;
  info.format = (flac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  file_ = sf_open_virtual(&vio, SFM_WRITE, &info, &io_);
  if (!file_) {
    error = io_failure(sf_strerror(nullptr));
    temp_.discard();
    return false;
  }
  // Out-of-range values saturate instead of wrapping around.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  writeback_ = std::make_unique<Writeback>(io_.fd);
  samples_.reserve(WRITE_BATCH + settings.rate / 50 + 16);

  for (std::uint8_t i = 1; i < BUFFERS; ++i) free_buffers_.push(i);
  recording_ = 0;
  record_to(buffer(0));
  // SIGINT and SIGTERM stay with the program's thread, whose handler
  // removes the temporary file: the render thread starts with them blocked.
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &block, &previous);
  render_ = std::thread([this] { render_thread(); });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return true;
}

// On the render thread. A failure is kept for the machine's side, which
// reports it and abandons the file.
bool FileSound::write_out() {
  if (samples_.empty()) return true;
  sf_count_t n = static_cast<sf_count_t>(samples_.size());
  sf_count_t written = sf_write_short(file_, samples_.data(), n);
  samples_.clear();
  if (written != n || io_.error != 0) {
    failed_ = io_failure(sf_strerror(file_));
    failed_flag_.store(true, std::memory_order_release);
    return false;
  }
  writeback_->written();
  return true;
}

bool FileSound::finish(std::uint64_t clock, std::string& error) {
  if (!file_ || !render_.joinable()) {
    if (failed_.empty()) failed_ = temp_.failure(EBADF);
    abandon();
    return fail(error);
  }
  hand_over(Batch::finish, clock);
  render_.join();
  if (failed_flag_.load(std::memory_order_acquire)) {
    abandon();
    return fail(error);
  }
  writeback_->stop();
  // Closing writes FLAC's last frame and the WAV header's final lengths.
  int closed = sf_close(file_);
  file_ = nullptr;
  if (closed != 0 || io_.error != 0) {
    failed_ = io_failure(sf_error_number(closed));
    abandon();
    return fail(error);
  }
  if (!temp_.commit(failed_)) return fail(error);
  return true;
}

void FileSound::stop_render_thread() {
  if (!render_.joinable()) return;
  hand_over(Batch::stop, 0);
  render_.join();
}

void FileSound::abandon() {
  stop_render_thread();
  if (writeback_) writeback_->stop();
  if (file_) sf_close(file_);
  file_ = nullptr;
  temp_.discard();
  io_.fd = -1;
}

}  // namespace

std::unique_ptr<Sound> open_file_sound(const SoundSettings& settings, std::string& error) {
  auto sound = std::make_unique<FileSound>(settings);
  if (!sound->start(settings, error)) return nullptr;
  return sound;
}
