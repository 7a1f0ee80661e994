#include "sound/writeback.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>

Writeback::Writeback(int fd) : fd_(fd) {
  // SIGINT and SIGTERM stay with the program's thread, whose handler removes
  // the temporary file: the helper starts with them blocked.
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &block, &previous);
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "snrl writeback");
    run();
  });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

Writeback::~Writeback() { stop(); }

void Writeback::written() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    pending_ = true;
  }
  wake_.notify_one();
}

void Writeback::stop() noexcept {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Writeback::run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [this] { return pending_ || stopping_; });
      if (stopping_) return;
      pending_ = false;
    }
    // The whole file: pages already under writeback or clean are passed
    // over, so only the new data is started.
    sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
}
