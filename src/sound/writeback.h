// Early writeback of a file being written: the kernel is asked to start
// writing the data to the disk while the program goes on producing more, so
// that the fsync before the rename finds most of it written already.
//
// sync_file_range(SYNC_FILE_RANGE_WRITE) allocates the blocks and submits
// the I/O in the thread that calls it, which costs about as much time as
// the fsync then saves; a helper thread makes the calls instead. It only
// starts I/O and never waits for it, so errors are still seen, and
// reported, by the fsync.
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
