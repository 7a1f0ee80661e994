// Early writeback of a file being written: the kernel is asked to start
// writing the data to the disk while the program goes on producing more.
//
// ext4 writes out a file renamed over another one at the rename itself,
// before it returns (so that a crash keeps the old file or the new one, not
// an empty one): for a whole render's data, 1 to 6 ms at the very end of
// the run. Started early, that work is done by the time of the rename.
//
// sync_file_range(SYNC_FILE_RANGE_WRITE) allocates the blocks and submits
// the I/O in the thread that calls it, which costs about as much time as it
// saves later; a helper thread makes the calls instead. It only starts I/O
// and never waits for it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

class Writeback {
 public:
  // fd must stay open until stop() has returned.
  explicit Writeback(int fd);
  ~Writeback();
  Writeback(const Writeback&) = delete;
  Writeback& operator=(const Writeback&) = delete;

  // More data has been written: the helper starts writing out what is new.
  void written();
  // Ends the helper after its current call. Later calls do nothing.
  void stop() noexcept;

 private:
  void run();

  int fd_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool pending_ = false;
  bool stopping_ = false;
  std::thread thread_;
};
