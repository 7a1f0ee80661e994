// Threads of the file output. SIGINT and SIGTERM stay with the program's
// own thread, whose handler removes the temporary file (temp_file.h), so
// every thread of the output starts with them blocked; each carries a name
// that says what it does (shown by ps -L and perf).
//
// They also keep off the CPU the machine runs on. The scheduler likes to
// wake a thread where its waker runs, or where it last ran, and each such
// wake on the machine's CPU interrupts it and can share it for a while. On
// the project's virtual machine the machine's thread lost a median 4.8 and
// 5.4 ms of a 25 ms run to that, against 1.2 and 2.5 with the output's
// threads kept away, its own CPU time the same (two rounds of 25 and 30
// interleaved runs).
#pragma once

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <thread>
#include <utility>

// Starts body on a new thread named name (at most 15 characters), kept off
// CPU avoid (sched_getcpu's number; when it is >= 0 and another CPU is
// allowed). Threads it starts in turn inherit that.
template <class Body>
std::thread start_output_thread(const char* name, Body&& body, int avoid = -1) {
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &block, &previous);
  std::thread thread([name, avoid, body = std::forward<Body>(body)]() mutable {
    pthread_setname_np(pthread_self(), name);
    cpu_set_t allowed;
    if (avoid >= 0 && avoid < CPU_SETSIZE && pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) == 0 &&
        CPU_ISSET(avoid, &allowed) && CPU_COUNT(&allowed) > 1) {
      CPU_CLR(avoid, &allowed);
      pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
    }
    body();
  });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return thread;
}
