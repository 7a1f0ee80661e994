// Threads of the file output. SIGINT and SIGTERM stay with the program's
// own thread, whose handler removes the temporary file (temp_file.h), so
// every thread of the output starts with them blocked; each carries a name
// that says what it does (shown by ps -L and perf).
#pragma once

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

// Starts body on a new thread named name (at most 15 characters).
template <class Body>
std::thread start_output_thread(const char* name, Body&& body) {
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &block, &previous);
  std::thread thread([name, body = std::forward<Body>(body)]() mutable {
    pthread_setname_np(pthread_self(), name);
    body();
  });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}
