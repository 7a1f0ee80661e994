/*
 * Passes blocks from the caller to one writer thread through a single waiting slot, guarded by a
 * mutex and a condition variable that both sides share. write() fills the slot, and run() empties
 * it, then converts and writes the block outside the lock. stop() sets its flags and joins;
 * finish() reads failed_ only after that join, so the flag needs no lock.
 */
#include "sound/sample_writer.h"

#include <fcntl.h>

#include "sound/output_thread.h"

SampleWriter::SampleWriter(const SndfileCalls& sf, SNDFILE* file, int fd, const OutputStage& stage)
    : sf_(sf), file_(file), fd_(fd), stage_(stage) {
  thread_ = start_output_thread("snrl write", [this] { run(); });
}

SampleWriter::~SampleWriter() { stop(false); }

void SampleWriter::write(std::vector<std::uint32_t>& increments) {
  {
    std::unique_lock<std::mutex> guard(lock_);
    wake_.wait(guard, [this] { return !has_waiting_; });
    waiting_.swap(increments);
    has_waiting_ = true;
  }
  wake_.notify_all();
  increments.clear();
}

bool SampleWriter::finish() {
  stop(true);
  return !failed_;
}

void SampleWriter::stop(bool write_waiting) {
  // Already joined, as when the destructor follows finish(): joining again would throw.
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    write_waiting_ = write_waiting;
  }
  wake_.notify_all();
  thread_.join();
}

void SampleWriter::run() {
  std::vector<std::uint32_t> block;
  std::vector<std::int16_t> samples;
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [this] { return has_waiting_ || stopping_; });
      // When finishing with a block still waiting, this falls through to write it; the next pass
      // finds the slot empty and returns.
      if (!has_waiting_ || (stopping_ && !write_waiting_)) return;
      block.clear();
      block.swap(waiting_);  // waiting_ takes this block's old storage, empty
      has_waiting_ = false;
    }
    wake_.notify_all();
    // After a failure blocks are still taken and dropped, so that write() does not wait forever on
    // a full slot.
    if (failed_) continue;
    samples.clear();
    stage_.run(block.data(), block.size(), samples);
    const auto n = static_cast<sf_count_t>(samples.size());
    if (n > 0 && sf_.write_short(file_, samples.data(), n) != n) {
      failed_ = true;
      continue;
    }
    // The whole file: pages already under writeback or clean are passed
    // over, so only the new data is started.
    sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
}
