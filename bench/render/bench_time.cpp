// Runs one command and prints what it cost, for the scripts of bench/:
//
//   snrl_bench_time COMMAND [ARG...]
//
// prints one line "WALL_US CPU_US WAITS" on standard output when the
// command has exited with status 0: its wall time, from just before the
// spawn to the return of the wait, its CPU time, user plus system, of every
// thread, as the kernel accounts the reaped child (wait4's rusage, in
// microseconds: the exact run time, not a count of timer ticks), and its
// voluntary context switches, every thread's: the times it slept and woke. The
// command's standard output goes to /dev/null; its standard error is ours.
// Exit status: the command's when it failed (and nothing is printed), 127
// when it could not be started, 2 for a usage error.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

long long microseconds(const timespec& t) { return t.tv_sec * 1000000LL + t.tv_nsec / 1000; }
long long microseconds(const timeval& t) { return t.tv_sec * 1000000LL + t.tv_usec; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: snrl_bench_time COMMAND [ARG...]\n", stderr);
    return 2;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[1], &actions, nullptr, argv + 1, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "snrl_bench_time: %s: %s\n", argv[1], std::strerror(spawned));
    return 127;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("snrl_bench_time: wait4");
      return 127;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status)) return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (WEXITSTATUS(status) != 0) return WEXITSTATUS(status);
  std::printf("%lld %lld %ld\n", microseconds(end) - microseconds(start),
              microseconds(usage.ru_utime) + microseconds(usage.ru_stime), usage.ru_nvcsw);
  return 0;
}
