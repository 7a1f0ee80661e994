#include "sound/file_sound.h"

#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <strings.h>
#include <vector>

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

class FileSound final : public Sound {
 public:
  explicit FileSound(const SoundSettings& settings) : synth_(settings.clock_hz, settings.rate), chunk_(settings.clock_hz) {}
  ~FileSound() override { abandon(); }

  bool start(const SoundSettings& settings, std::string& error);

  void speaker(std::uint64_t clock, bool high) override { synth_.speaker(clock, high); }
  void dac(std::uint64_t clock, std::uint8_t latch) override { synth_.dac(clock, latch); }

  bool advance(std::uint64_t clock, std::string& error) override {
    if (!chunk_.due(clock)) return true;
    if (!failed_.empty()) return fail(error);
    synth_.render(clock, samples_);
    return samples_.size() < WRITE_BATCH || write_out(error);
  }

  bool finish(std::uint64_t clock, std::string& error) override;
  void abandon() override;

 private:
  bool write_out(std::string& error);
  bool fail(std::string& error) {
    error = failed_;
    chunk_.next = 0;  // every later advance is due, and so reports the failure
    return false;
  }
  std::string io_failure(const char* fallback);

  Synth synth_;
  RenderChunk chunk_;
  TempFile temp_;
  FileIo io_;
  SNDFILE* file_ = nullptr;
  std::unique_ptr<Writeback> writeback_;  // while file_ is open
  std::vector<std::int16_t> samples_;
  std::string failed_;  // the error once the output has failed
};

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
  return true;
}

bool FileSound::write_out(std::string& error) {
  if (samples_.empty()) return true;
  sf_count_t n = static_cast<sf_count_t>(samples_.size());
  sf_count_t written = sf_write_short(file_, samples_.data(), n);
  samples_.clear();
  if (written != n || io_.error != 0) {
    failed_ = io_failure(sf_strerror(file_));
    abandon();
    return fail(error);
  }
  writeback_->written();
  return true;
}

bool FileSound::finish(std::uint64_t clock, std::string& error) {
  if (!failed_.empty()) return fail(error);
  if (!file_) {
    failed_ = temp_.failure(EBADF);
    return fail(error);
  }
  synth_.finish(clock, samples_);
  if (!write_out(error)) return false;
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

void FileSound::abandon() {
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
