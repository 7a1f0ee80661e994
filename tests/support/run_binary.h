// Runs a built program as a user would, for end-to-end tests.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct RunResult {
  int status = -1;     // exit status, or -1 when the program did not exit normally
  int signal = 0;      // the signal that ended it, if any
  std::string out;     // standard output
  std::string err;     // standard error
};

struct RunOptions {
  // Variables to set ("NAME", "value") on top of the test's environment;
  // every SNRL_* variable of the test's own environment is removed first so
  // that only these reach the program.
  std::vector<std::pair<std::string, std::string>> env = {};
  std::string cwd = {};  // working directory, empty for the test's own
  int timeout_seconds = 120;
  // RLIMIT_FSIZE of the child in bytes (as `ulimit -f` sets it); 0 leaves
  // the test's own limit.
  std::uint64_t file_size_limit = 0;
  // RLIMIT_AS of the child in bytes (as `ulimit -v` sets it); 0 leaves the
  // test's own limit.
  std::uint64_t address_space_limit = 0;
  // Standard output: collected through a pipe (empty), or sent to this file
  // instead (out stays empty), or closed ("-"), or a pipe that no one reads
  // any more ("|": its reading end closed before the program starts).
  std::string stdout_to = {};
  // Standard input and standard error closed, as `<&-` and `2>&-` do.
  bool stdin_closed = false;
  bool stderr_closed = false;
  // Runs the program as this user (and group of the same number, no
  // supplementary groups); 0 keeps the test's own. Needs root.
  uid_t user = 0;
  // Standard output a terminal (a pseudo-terminal), as in an interactive
  // shell; out then holds what reached the terminal, newlines as the
  // terminal sends them ("\r\n").
  bool terminal = false;
};

// Runs program with argv[1..] = args, standard input from /dev/null.
// Every signal starts at its default action in the child, whatever the
// test inherited, and none is blocked. The child writes no core
// file (RLIMIT_CORE 0), so that a signal that dumps core leaves its folder
// as it was.
RunResult run_binary(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

// A program started as run_binary starts it, for tests that act on it while
// it runs (wait for a file to appear, then send a signal). Its output is
// collected all along, so a child that writes much never stalls on a full
// pipe. The destructor kills (SIGKILL) and reaps a child still running.
class RunningBinary {
 public:
  RunningBinary(const std::string& program, const std::vector<std::string>& args,
                const RunOptions& options = {});
  ~RunningBinary();
  RunningBinary(const RunningBinary&) = delete;
  RunningBinary& operator=(const RunningBinary&) = delete;

  // Polls condition about every millisecond, collecting output, until it
  // holds (true), the child closes its output (false) or timeout_ms pass
  // (false).
  bool wait_until(const std::function<bool()>& condition, int timeout_ms);
  void send_signal(int sig);
  pid_t pid() const { return pid_; }
  // Standard output collected so far.
  const std::string& out() const { return result_.out; }
  // Collects the rest of the output and reaps the child (SIGKILL at the
  // deadline of options.timeout_seconds from the start).
  RunResult finish();

 private:
  // One poll of the pipes, up to wait_ms; false once both are closed.
  bool collect(int wait_ms);

  pid_t pid_ = -1;
  int fds_[2] = {-1, -1};  // the child's standard output and error
  RunResult result_;
  std::int64_t deadline_ms_ = 0;
  bool killed_ = false;
};

// How many temporary files the process pid holds open in folder: files
// with no name there yet (O_TMPFILE) or under a .snrl- name, as the
// program writes its outputs before they take their names.
int open_temporary_files(pid_t pid, const std::string& folder);

// The snrl binary under test.
const std::string& snrl_binary();

// A fresh, empty directory under the system's temporary folder, removed with
// its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes bytes to name inside the directory and returns the full path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

// "/proc/PID/fd/N" for a descriptor of process pid open on a file in
// folder that has no name there (made with O_TMPFILE, or removed), which
// the kernel marks " (deleted)"; "" when pid holds none.
std::string unnamed_file_in(pid_t pid, const std::string& folder);

// The whole contents of a file; empty when it cannot be read.
std::string read_file(const std::string& path);
