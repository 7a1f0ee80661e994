// The file output's writer: on a thread of its own, blocks of the
// synthesis's increments turned into samples by its output stage, written
// through libsndfile, each followed by a request that the kernel start
// writing the new data out to the disk.
//
// The render thread hands a block over and goes on with the steps, the
// synthesis's bulk, while the output stage (the running sum, the DC blocker
// and the scaling: a fifth of the synthesis), the copy into the page cache
// and ext4's reservation of each 4 KB page run here.
//
// ext4 writes out a file renamed over another one at the rename itself,
// before it returns (so that a crash keeps the old file or the new one, not
// an empty one): for a whole render's data, 1 to 6 ms at the very end of
// the run. Started early, that work is done by the time of the rename.
// sync_file_range(SYNC_FILE_RANGE_WRITE) allocates the blocks and submits
// the I/O in the thread that calls it, and never waits for the I/O.
#pragma once

#include <sndfile.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/sndfile_library.h"
#include "sound/synth/output_stage.h"

class SampleWriter {
 public:
  // Writes through sf to file, whose descriptor is fd, the samples that
  // stage makes of the increments. The file must stay open until finish()
  // or the destructor has returned; nothing else may use it meanwhile.
  SampleWriter(const SndfileCalls& sf, SNDFILE* file, int fd, const OutputStage& stage);
  // Ends the thread after the block being written; a block waiting is
  // dropped.
  ~SampleWriter();
  SampleWriter(const SampleWriter&) = delete;
  SampleWriter& operator=(const SampleWriter&) = delete;

  // Takes the increments of the samples that follow those handed over
  // before, leaving increments empty (with the capacity of an earlier
  // block). Waits only while the block before has not yet been taken up.
  void write(std::vector<std::uint32_t>& increments);
  // Writes everything handed over, ends the thread, and says whether every
  // write was whole; after a short one the later blocks are not written.
  // Later calls return the same.
  bool finish();

 private:
  void run();
  void stop(bool write_waiting);

  const SndfileCalls& sf_;
  SNDFILE* file_;
  int fd_;
  std::mutex lock_;
  std::condition_variable wake_;
  OutputStage stage_;                   // the writer's own
  std::vector<std::uint32_t> waiting_;  // handed over, not yet taken up
  bool has_waiting_ = false;
  bool stopping_ = false;
  bool write_waiting_ = true;  // when stopping: write a block still waiting
  bool failed_ = false;        // the writer's own, read after the join
  std::thread thread_;
};
