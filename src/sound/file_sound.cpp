#include "sound/file_sound.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <strings.h>
#include <thread>
#include <vector>

#include "host/memory.h"
#include "sound/handoff.h"
#include "sound/output_thread.h"
#include "sound/render_chunk.h"
#include "sound/sample_writer.h"
#include "sound/sndfile_library.h"
#include "sound/synth/synth.h"
#include "sound/temp_file.h"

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

// A file needs no pacing, so the synthesis runs on a thread of its own
// beside the machine, and the writing on another: the machine records line
// changes into one of a pool of buffers and hands each over with what to do
// after it (nothing more, render up to a clock, finish), and the render
// thread hands the buffer back once it has applied the changes and passes
// the increments of the finished samples to the writer (sample_writer.h),
// which runs them through the synthesis's output stage and writes them.
// The machine waits only when every buffer is in flight. The render thread
// starts by building the step table and then renders at once; a loader
// thread meanwhile loads libsndfile and opens the file through it, and the
// samples rendered before that is done wait in memory. The pool holds the
// machine's changes while the render thread starts.
class FileSound final : public Sound {
 public:
  explicit FileSound(const SoundSettings& settings)
      : settings_(settings), flac_(ends_with_nocase(settings.path, ".flac")), chunk_(settings.clock_hz) {}
  ~FileSound() override { abandon(); }

  bool start(std::string& error);

  // A chunk's end is rendered with the batch that holds its changes: the
  // batch goes when its buffer is three quarters full, or after
  // HAND_OVER_CHUNKS chunks however few changes they made.
  //
  // A failure of the file (a write refused, the disk full) is reported by
  // finish, never here: the render thread finds it at a moment that depends
  // on how far it lags the machine, and the program's output must not. The
  // machine's time to its end is short next to that of a device.
  bool advance(std::uint64_t clock, std::string&) override {
    if (!chunk_.due(clock)) return true;
    render_clock_ = clock;
    if (recorded().size() >= BUFFER_CHANGES / 4 * 3 || ++chunks_pending_ == HAND_OVER_CHUNKS)
      hand_over(Batch::Then::render);
    return true;
  }

  bool finish(std::uint64_t clock, std::string& error) override;
  void abandon() override;

 private:
  // 128 buffers of 4,096 changes (32 KB, about 45 ms of a playback on the
  // beeper), 4 MB in all. Besides holding the changes made while the render
  // thread starts, a large pool keeps a buffer away from the machine until
  // the render thread's cache has let it go: written again while that core
  // still held its lines, each store would first have to take its line
  // back, which made the machine's thread two to three times slower.
  static constexpr std::uint32_t BUFFERS = 128;
  static constexpr std::size_t BUFFER_CHANGES = 4096;
  static constexpr int HAND_OVER_CHUNKS = 8;

  struct Batch {
    enum class Then : std::uint8_t { apply, render, finish, stop };
    Then then;
    std::uint8_t buffer;
    std::uint16_t count;
    std::uint64_t clock;  // render and finish: up to this clock
  };

  void record_full() override { hand_over(Batch::Then::apply); }
  // Sends the recorded changes with what to do after them (render: up to
  // the last chunk's end; finish: up to clock), and records on into a free
  // buffer, waiting for one if need be. A finish or a stop is the last
  // batch: no buffer is taken after it.
  void hand_over(Batch::Then then, std::uint64_t clock = 0);
  void render_thread();
  void open_file();
  bool file_ready(bool wait);
  bool write_out(bool wait);
  void set_failed(std::string message);
  void join_threads();
  bool fail(std::string& error) {
    error = failed_;
    return false;
  }
  std::string io_failure(const char* fallback);

  const SoundSettings settings_;
  const bool flac_;  // the name ends in .flac; start refuses all but .flac and .wav
  RenderChunk chunk_;
  TempFile temp_;
  FileIo io_;

  // The machine's side.
  std::uint8_t recording_ = 0;      // the buffer being recorded into
  std::uint64_t render_clock_ = 0;  // the last chunk's end, while no batch has taken it
  int chunks_pending_ = 0;          // chunks ended since the last batch
  bool ended_ = false;              // the last batch has gone
  std::thread loader_;              // loads libsndfile, opens the file, drops the target's cache
  std::atomic<bool> stop_loader_{false};
  std::thread render_;
  Handoff<Batch, BUFFERS> to_render_;
  Handoff<std::uint8_t, BUFFERS> free_buffers_;
  // The pool sits in huge pages where the kernel gives them (transparent
  // huge pages on request, MADV_HUGEPAGE): 2 page faults and TLB entries
  // instead of 1,024, which took a median 4 ms off the machine's run.
  struct FreePool {
    void operator()(LineChange* pool) const { std::free(pool); }
  };
  static LineChange* allocate_pool();
  void populate_pool_end();
  std::unique_ptr<LineChange[], FreePool> buffers_{allocate_pool()};
  std::span<LineChange> buffer(std::uint8_t index) { return {&buffers_[index * BUFFER_CHANGES], BUFFER_CHANGES}; }

  // The loader's, until it sets opened_; then the render thread's, and the
  // machine's once both threads have been joined. file_ is null when the
  // opening failed, open_failure_ saying why.
  const SndfileCalls* sf_ = nullptr;
  SNDFILE* file_ = nullptr;
  std::string open_failure_;
  std::atomic<bool> opened_{false};

  // The render thread's side while it runs, the machine's once it has been
  // joined. failed_ is written before failed_flag_ is set and read only once
  // that is seen set, or after the join.
  bool file_checked_ = false;  // opened_ seen set and its outcome taken
  std::unique_ptr<SampleWriter> writer_;  // made once the file is open; until file_ closes
  std::optional<Synth> synth_;
  std::vector<std::uint32_t> increments_;  // of the samples rendered, not yet handed to the writer
  std::string failed_;  // the error once the output has failed
  std::atomic<bool> failed_flag_{false};
};

LineChange* FileSound::allocate_pool() {
  constexpr std::size_t BYTES = BUFFERS * BUFFER_CHANGES * sizeof(LineChange);
  static_assert(BYTES % HUGE_PAGE == 0);
  void* pool = allocate_huge(BYTES);
  if (!pool) throw std::bad_alloc();
  return static_cast<LineChange*>(pool);
}

// On the loader thread, first thing. The machine fills the pool from its
// start, so the first page fault of each huge page (which clears 2 MB: a
// tenth of a millisecond, or milliseconds when the virtual machine's host
// must first back the memory) stops it mid-run. The second half is given
// its pages here instead, long before the machine reaches it (about 2.5 ms
// into a beeper playback). A kernel that does not take the request leaves
// them to the machine, as before.
void FileSound::populate_pool_end() {
  constexpr std::size_t HALF = BUFFERS / 2 * BUFFER_CHANGES;
  populate_now(&buffers_[HALF], HALF * sizeof(LineChange));
}

void FileSound::hand_over(Batch::Then then, std::uint64_t clock) {
  if (ended_) {
    // The render thread has gone: whatever comes now is dropped, in the
    // buffer it no longer reads.
    record_to(buffer(recording_));
    return;
  }
  if (then == Batch::Then::render) clock = render_clock_;
  if (then == Batch::Then::apply && chunks_pending_ > 0) {
    // A full buffer still carries the chunks that ended while it filled.
    then = Batch::Then::render;
    clock = render_clock_;
  }
  chunks_pending_ = 0;
  const std::span<const LineChange> changes = recorded();
  stream_fence();  // the machine's changes reach the render thread before the batch does
  to_render_.push({then, recording_, static_cast<std::uint16_t>(changes.size()), clock});
  if (then == Batch::Then::finish || then == Batch::Then::stop) {
    ended_ = true;
    record_to({});
    return;
  }
  recording_ = free_buffers_.pop();
  record_to(buffer(recording_));
}

void FileSound::set_failed(std::string message) {
  if (failed_flag_.load(std::memory_order_relaxed)) return;  // the first failure is the one reported
  failed_ = std::move(message);
  failed_flag_.store(true, std::memory_order_release);
}

void FileSound::render_thread() {
  try {
    // Built here, so that the step table is made while the machine runs.
    synth_.emplace(settings_.clock_hz, settings_.rate);
    increments_.reserve(WRITE_BATCH + settings_.rate / 50 + 16);
  } catch (const std::exception& e) {
    set_failed(temp_.failure(std::string("the synthesis cannot start: ") + e.what()));
  }
  for (;;) {
    // Samples rendered before the file was open go out once it is, even
    // when no batch is coming: the render thread waits for the open only
    // when the machine has sent nothing for the length of a spin.
    const bool held = !increments_.empty() && !file_checked_;
    Batch batch;
    if (!held || !to_render_.pop_soon(batch)) {
      if (held) write_out(true);
      batch = to_render_.pop();
    }
    if (batch.then == Batch::Then::stop) return;
    if (!failed_flag_.load(std::memory_order_relaxed)) {
      try {
        synth_->apply(buffer(batch.buffer).first(batch.count));
        if (batch.then == Batch::Then::render) {
          synth_->render_increments(batch.clock, increments_);
          if (increments_.size() >= WRITE_BATCH) write_out(false);
        } else if (batch.then == Batch::Then::finish) {
          synth_->finish_increments(batch.clock, increments_);
          // A failure of the file is kept for the machine's side, which
          // reports it and abandons the file.
          if (write_out(true) && !writer_->finish()) set_failed(io_failure(sf_->strerror(file_)));
        }
      } catch (const std::exception& e) {
        set_failed(temp_.failure(std::string("internal error in the synthesis: ") + e.what()));
      }
    }
    if (batch.then == Batch::Then::finish) return;
    free_buffers_.push(batch.buffer);
  }
}

std::string FileSound::io_failure(const char* fallback) {
  if (io_.error != 0) return temp_.failure(io_.error);
  return temp_.failure(std::string(fallback));
}

bool FileSound::start(std::string& error) {
  if (!flac_ && !ends_with_nocase(settings_.path, ".wav")) {
    error = "error: cannot write " + settings_.path + ": the name must end in .wav or .flac\n";
    return false;
  }
  if (!temp_.create(settings_.path, error)) return false;

  // Past a file-size limit the kernel would kill the process with SIGXFSZ
  // and leave the temporary file; ignored, the write fails with EFBIG.
  signal(SIGXFSZ, SIG_IGN);
  io_.fd = temp_.fd();

  for (std::uint8_t i = 1; i < BUFFERS; ++i) free_buffers_.push(i);
  recording_ = 0;
  stream_record();
  record_to(buffer(0));
  // The machine runs on this thread; its helpers keep off its CPU. The
  // writer, started by the render thread, inherits that.
  const int machine_cpu = sched_getcpu();
  loader_ = start_output_thread("snrl load", [this] {
    populate_pool_end();
    open_file();
    opened_.store(true, std::memory_order_release);
    opened_.notify_one();
  }, machine_cpu);
  render_ = start_output_thread("snrl render", [this] { render_thread(); }, machine_cpu);
  return true;
}

// On the loader thread. libsndfile's calls on io_ (the header's first
// write) are done before opened_ hands the file to the render thread.
void FileSound::open_file() {
  std::string reason;
  sf_ = sndfile_calls(&reason);
  if (!sf_) {
    open_failure_ = temp_.failure(reason);
    return;
  }
  SF_VIRTUAL_IO vio{io_length, io_seek, io_read, io_write, io_tell};
  SF_INFO info{};
  info.samplerate = static_cast<int>(settings_.rate);
  info.channels = 1;
  info.format = (flac_ ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  file_ = sf_->open_virtual(&vio, SFM_WRITE, &info, &io_);
  if (!file_) {
    open_failure_ = io_failure(sf_->strerror(nullptr));
    return;
  }
  // Out-of-range values saturate instead of wrapping around.
  sf_->command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

// On the render thread: whether the loader has opened the file, waiting
// for it when asked to. A failure to open is kept like any other.
bool FileSound::file_ready(bool wait) {
  if (file_checked_) return writer_ != nullptr;
  if (!opened_.load(std::memory_order_acquire)) {
    if (!wait) return false;
    opened_.wait(false, std::memory_order_acquire);
  }
  file_checked_ = true;
  if (!file_ || !synth_) {
    set_failed(open_failure_);  // unless the synthesis failed first
    return false;
  }
  // The writer converts with a copy of the output stage as it stands before
  // the first samples: render_increments leaves the synthesis's own alone.
  writer_ = std::make_unique<SampleWriter>(*sf_, file_, io_.fd, synth_->output_stage());
  return true;
}

// On the render thread: hands the samples rendered so far to the writer,
// or keeps them while the file is not open yet (unless wait).
bool FileSound::write_out(bool wait) {
  if (!file_ready(wait)) return false;
  if (!increments_.empty()) writer_->write(increments_);
  return true;
}

bool FileSound::finish(std::uint64_t clock, std::string& error) {
  if (ended_) {
    if (failed_.empty()) failed_ = temp_.failure(EBADF);
    abandon();
    return fail(error);
  }
  hand_over(Batch::Then::finish, clock);
  join_threads();
  if (failed_flag_.load(std::memory_order_acquire)) {
    abandon();
    return fail(error);
  }
  writer_.reset();
  // Closing writes FLAC's last frame and the WAV header's final lengths.
  int closed = sf_->close(file_);
  file_ = nullptr;
  if (closed != 0 || io_.error != 0) {
    failed_ = io_failure(sf_->error_number(closed));
    abandon();
    return fail(error);
  }
  if (!temp_.commit(failed_)) return fail(error);
  return true;
}

void FileSound::join_threads() {
  if (render_.joinable()) render_.join();
  stop_loader_.store(true, std::memory_order_relaxed);
  if (loader_.joinable()) loader_.join();
}

void FileSound::abandon() {
  if (!ended_) hand_over(Batch::Then::stop);
  join_threads();
  writer_.reset();
  if (file_) sf_->close(file_);
  file_ = nullptr;
  temp_.discard();
  io_.fd = -1;
}

}  // namespace

std::unique_ptr<Sound> open_file_sound(const SoundSettings& settings, std::string& error) {
  auto sound = std::make_unique<FileSound>(settings);
  if (!sound->start(error)) return nullptr;
  return sound;
}
