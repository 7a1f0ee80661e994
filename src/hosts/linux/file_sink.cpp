#include "hosts/linux/file_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <span>
#include <cerrno>
#include <vector>

#include "hosts/linux/sndfile_library.h"
#include "hosts/linux/temp_file.h"
#include "dos/char_set.h"
#include "sound/wav_format.h"

namespace {

// libsndfile's I/O on the temporary file. Each callback keeps the first
// errno of a failure, which libsndfile itself would report only as a short
// count or a generic code.
struct FileIo {
  int fd = -1;
  int error = 0;  // first errno of a failed call, 0 while all is well

  void failed(int err) {
    if (error == 0) error = err != 0 ? err : EIO;
  }
};

sf_count_t io_length(void* user) {
  auto* io = static_cast<FileIo*>(user);
  struct stat st {};
  if (fstat(io->fd, &st) != 0) {
    io->failed(errno);
    return -1;
  }
  return st.st_size;
}

sf_count_t io_seek(sf_count_t offset, int whence, void* user) {
  auto* io = static_cast<FileIo*>(user);
  const off_t at = lseek(io->fd, static_cast<off_t>(offset), whence);
  if (at < 0) io->failed(errno);
  return at;
}

sf_count_t io_read(void* ptr, sf_count_t count, void* user) {
  auto* io = static_cast<FileIo*>(user);
  auto* p = static_cast<char*>(ptr);
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t n = read(io->fd, p + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) io->failed(errno);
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
    const ssize_t n = write(io->fd, p + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      io->failed(n < 0 ? errno : EIO);
      break;
    }
    done += n;
  }
  return done;
}

sf_count_t io_tell(void* user) {
  auto* io = static_cast<FileIo*>(user);
  const off_t at = lseek(io->fd, 0, SEEK_CUR);
  if (at < 0) io->failed(errno);
  return at;
}

// The .wav file is written here (sound/wav_format.h), libsndfile being
// loaded only for the other formats: loading it maps its codec libraries too (FLAC,
// Vorbis, Opus, MPEG audio, LAME), which was most of a short render's start
// (bench/render/README.md), for a format that is a header and the samples.
// The largest render (the longest wave at 1 kHz, to 192 kHz) is some 400 MB,
// so the lengths fit their 32 bits.

// The formats by the target's suffix, and the rates each takes: an empty
// list takes the rate asked for. Opus encodes at 8, 12, 16, 24 and 48 kHz and
// MPEG audio at the nine rates of MPEG-1 and 2 up to 48 kHz: the sound is
// made at the first of them at or above the rate asked for, or at the
// highest above it, since the machine's sound is made at any rate as easily
// and resampling would only lose some of it.
//
// The lossy formats' quality is libsndfile's compression level (0 the best,
// 1 the smallest), chosen for this mono sound, where speech and a beeper's
// square waves keep their edges: at 48 kHz Vorbis gives some 90 kbit/s,
// Opus 64 and MP3 80.
struct FileFormat {
  const char* suffix;
  int sndfile_format;  // 0: the .wav file written here
  std::span<const std::uint32_t> rates;
  double compression_level;  // negative: lossless, none to set
};

constexpr std::uint32_t OPUS_RATES[] = {8000, 12000, 16000, 24000, 48000};
constexpr std::uint32_t MPEG_RATES[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

constexpr FileFormat FILE_FORMATS[] = {
    {".wav", 0, {}, -1},
    {".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, {}, -1},
    {".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, {}, 0.4},
    {".opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, OPUS_RATES, 0.77},
    {".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, MPEG_RATES, 0.4},
};

const FileFormat* format_of(const std::string& path) {
  for (const FileFormat& format : FILE_FORMATS) {
    if (ends_with_ignoring_case(path, format.suffix)) return &format;
  }
  return nullptr;
}

std::uint32_t rate_for(const FileFormat& format, std::uint32_t asked) {
  for (std::uint32_t rate : format.rates) {
    if (rate >= asked) return rate;
  }
  return format.rates.empty() ? asked : format.rates.back();
}

// Samples go to libsndfile in batches of this many: a render chunk is a few
// hundred samples, and a write(2) per chunk would cost more than making them.
constexpr std::size_t WRITE_BATCH = 32768;

class FileSink final : public Sink {
 public:
  // Writes into file; names it at finish when it is the sink's own.
  FileSink(const FileFormat& format, std::uint32_t rate, std::unique_ptr<TempFile> own, TempFile& file)
      : format_(format), rate_(rate), own_(std::move(own)), temp_(file) {}
  ~FileSink() override { abandon(); }

  bool open(const std::string& path, std::string& error);

  std::uint32_t rate() const override { return rate_; }
  bool write(std::span<const std::int16_t> samples, std::string& error) override {
    pending_.insert(pending_.end(), samples.begin(), samples.end());
    return pending_.size() < WRITE_BATCH || write_pending(error);
  }
  bool finish(std::string& error) override;
  void abandon() override;

 private:
  bool write_pending(std::string& error);
  // The error line for a failure of libsndfile: the errno the callbacks
  // kept, else libsndfile's own text.
  std::string failure(const char* sndfile_reason) const {
    return io_.error != 0 ? temp_.failure(io_.error) : temp_.failure(std::string(sndfile_reason));
  }

  // The .wav file's own writes, through io_: false once one has failed.
  bool write_wav(const void* data, std::size_t bytes, off_t at);

  // The file is complete and on the disk; the sink's own file takes its
  // name too, a borrowed one is left for its owner to name.
  bool complete(std::string& error) { return own_ ? temp_.commit(error) : temp_.to_disk(error); }

  const FileFormat& format_;
  const std::uint32_t rate_;
  const std::unique_ptr<TempFile> own_;  // null when the file is borrowed
  TempFile& temp_;
  FileIo io_;
  bool wav_ = false;               // a .wav file, written here; else through libsndfile
  bool open_ = false;              // between a successful open and finish or abandon
  std::uint64_t wav_bytes_ = 0;    // the .wav file's samples so far, in bytes
  const SndfileCalls* sf_ = nullptr;
  SNDFILE* file_ = nullptr;
  std::vector<std::int16_t> pending_;
  std::vector<unsigned char> little_endian_;  // a batch in the file's byte order, where it is not the machine's
};

bool FileSink::write_wav(const void* data, std::size_t bytes, off_t at) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = pwrite(io_.fd, p + done, bytes - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      io_.failed(n < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool FileSink::open(const std::string& path, std::string& error) {
  if (!temp_.create(path, error)) return false;
  io_.fd = temp_.fd();
  pending_.reserve(WRITE_BATCH + rate_ / 50);
  if (format_.sndfile_format == 0) {
    // The header's lengths are written at finish.
    wav_ = true;
    const auto header = wav_header(rate_, 0);
    if (!write_wav(header.data(), header.size(), 0)) {
      error = temp_.failure(io_.error);
      abandon();
      return false;
    }
    open_ = true;
    return true;
  }

  std::string reason;
  sf_ = sndfile_calls(&reason);
  if (!sf_) {
    error = temp_.failure(reason);
    abandon();
    return false;
  }
  SF_VIRTUAL_IO vio{io_length, io_seek, io_read, io_write, io_tell};
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate_);
  info.channels = 1;
  info.format = format_.sndfile_format;
  file_ = sf_->open_virtual(&vio, SFM_WRITE, &info, &io_);
  if (!file_ || io_.error != 0) {
    error = failure(sf_->strerror(file_));
    abandon();
    return false;
  }
  if (format_.compression_level >= 0) {
    double level = format_.compression_level;
    sf_->command(file_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
  }
  // Out-of-range values saturate instead of wrapping around.
  sf_->command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  open_ = true;
  return true;
}

bool FileSink::write_pending(std::string& error) {
  if (wav_) {
    const std::size_t bytes = pending_.size() * sizeof(std::int16_t);
    const void* data = pending_.data();
    if constexpr (std::endian::native != std::endian::little) {
      little_endian_.resize(bytes);
      for (std::size_t i = 0; i < pending_.size(); ++i) {
        const auto v = static_cast<std::uint16_t>(pending_[i]);
        little_endian_[2 * i] = static_cast<unsigned char>(v);
        little_endian_[2 * i + 1] = static_cast<unsigned char>(v >> 8);
      }
      data = little_endian_.data();
    }
    const bool whole = write_wav(data, bytes, static_cast<off_t>(WAV_HEADER_SIZE + wav_bytes_));
    wav_bytes_ += bytes;
    pending_.clear();
    if (whole) return true;
    error = temp_.failure(io_.error);
    abandon();
    return false;
  }
  const auto n = static_cast<sf_count_t>(pending_.size());
  const bool whole = n == 0 || sf_->write_short(file_, pending_.data(), n) == n;
  pending_.clear();
  if (whole && io_.error == 0) return true;
  error = failure(sf_->strerror(file_));
  abandon();
  return false;
}

bool FileSink::finish(std::string& error) {
  if (!open_) {
    error = temp_.failure(EBADF);
    return false;
  }
  if (!write_pending(error)) return false;
  if (wav_) {
    open_ = false;
    const auto header = wav_header(rate_, static_cast<std::uint32_t>(wav_bytes_));
    if (!write_wav(header.data(), header.size(), 0)) {
      error = temp_.failure(io_.error);
      abandon();
      return false;
    }
    return complete(error);
  }
  // Closing writes FLAC's last frames and its header's final figures.
  const int closed = sf_->close(file_);
  file_ = nullptr;
  open_ = false;
  if (closed != 0 || io_.error != 0) {
    error = failure(sf_->error_number(closed));
    abandon();
    return false;
  }
  return complete(error);
}

void FileSink::abandon() {
  if (file_) sf_->close(file_);
  file_ = nullptr;
  open_ = false;
  temp_.discard();
  io_.fd = -1;
}

// The sink for path, writing into borrowed when it is given, else into a
// file of its own.
std::unique_ptr<Sink> open_file_sink(TempFile* borrowed, const std::string& path, std::uint32_t rate,
                                     std::string& error) {
  const FileFormat* format = format_of(path);
  if (!format) {
    error = "error: cannot write " + path + ": the name must end in .wav, .flac, .ogg, .opus or .mp3\n";
    return nullptr;
  }
  std::unique_ptr<TempFile> own = borrowed ? nullptr : std::make_unique<TempFile>();
  TempFile& file = borrowed ? *borrowed : *own;
  auto sink = std::make_unique<FileSink>(*format, rate_for(*format, rate), std::move(own), file);
  if (!sink->open(path, error)) return nullptr;
  return sink;
}

}  // namespace

std::unique_ptr<Sink> open_file_sink(const std::string& path, std::uint32_t rate, std::string& error) {
  return open_file_sink(nullptr, path, rate, error);
}

std::unique_ptr<Sink> open_file_sink(TempFile& file, const std::string& path, std::uint32_t rate,
                                     std::string& error) {
  return open_file_sink(&file, path, rate, error);
}
