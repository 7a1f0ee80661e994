/*
 * Runs a program as a child process with a chosen environment, limits and standard streams, and
 * hands its output and exit status or fatal signal to the tests. The constructor forks and returns
 * only once exec has succeeded. From then on wait_until() and finish() both pull output through
 * collect(), which appends it to result_ and closes each stream at its end. finish() also reaps
 * the child and sets pid_ to -1, after which further calls only return the stored result. The
 * other helpers make temporary folders and look up a process's open files through /proc.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

// Inherited SNRL_ variables are dropped, so the child sees such a variable only if the options
// name it.
std::vector<std::string> child_environment(const RunOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "SNRL_", 5) == 0) continue;
    bool replaced = false;
    for (const auto& [name, value] : options.env) {
      // The "=" closes the name: an option FOO replaces FOO=1 but leaves FOOBAR=1 alone.
      std::string prefix = name + "=";
      if (std::strncmp(*e, prefix.c_str(), prefix.size()) == 0) replaced = true;
    }
    if (!replaced) env.emplace_back(*e);
  }
  for (const auto& [name, value] : options.env) env.push_back(name + "=" + value);
  return env;
}

// The pointers lead into the strings, which must stay alive and unchanged until execve has used
// them. The null at the end is the terminator execve needs.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

namespace {

// The steady clock keeps deadlines in place when the system time is changed.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

RunningBinary::RunningBinary(const std::string& program, const std::vector<std::string>& args,
                             const RunOptions& options) {
  int out_pipe[2];
  int err_pipe[2];
  if (options.terminal) {
    // The terminal's two ends stand in for the pipe's: the child writes to
    // the terminal, the test reads what the terminal shows.
    out_pipe[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (out_pipe[0] < 0 || grantpt(out_pipe[0]) != 0 || unlockpt(out_pipe[0]) != 0)
      throw std::runtime_error("no pseudo-terminal");
    out_pipe[1] = open(ptsname(out_pipe[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (out_pipe[1] < 0) throw std::runtime_error("cannot open the pseudo-terminal");
  } else if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    throw std::runtime_error("pipe failed");
  }

  // Everything the child needs is made before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings = child_environment(options);
  auto argv = pointers(argv_strings);
  auto envp = pointers(env_strings);
  const char* cwd = options.cwd.empty() ? nullptr : options.cwd.c_str();
  // An empty stdout_to leaves output on the captured pipe or terminal, "-" closes stdout, "|"
  // gives a pipe nobody reads, and anything else is the path of a file to write.
  const bool close_stdout = options.stdout_to == "-";
  const bool broken_pipe = options.stdout_to == "|";
  const char* stdout_path =
      options.stdout_to.empty() || close_stdout || broken_pipe ? nullptr : options.stdout_to.c_str();
  const bool close_stdin = options.stdin_closed;
  const bool close_stderr = options.stderr_closed;
  const uid_t user = options.user;
  int status_pipe[2];  // carries errno of a failed start; closed by a successful exec
  // Close-on-exec makes success visible: exec closes the child's write end and the parent reads 0
  // bytes, while a failed start sends its errno first.
  if (pipe2(status_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    // dup2 clears close-on-exec on the copies, so 0, 1 and 2 survive exec while the original
    // descriptors vanish.
    bool ok = in >= 0 && dup2(in, 0) == 0 && dup2(out_pipe[1], 1) == 1 && dup2(err_pipe[1], 2) == 2;
    if (in > 2) close(in);
    if (ok && stdout_path) {
      const int out = open(stdout_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ok = out >= 0 && dup2(out, 1) == 1;
      if (out > 2) close(out);
    }
    if (ok && close_stdout) close(1);
    if (ok && broken_pipe) {
      int unread[2];
      // With the read end closed, a write to stdout raises SIGPIPE, or fails with EPIPE if the
      // program ignores that signal.
      ok = pipe(unread) == 0 && dup2(unread[1], 1) == 1;
      if (ok) {
        close(unread[0]);
        close(unread[1]);
      }
    }
    // Closed only after the opens above, because a freed number 0 or 2 would be handed to the next
    // file opened.
    if (ok && close_stdin) close(0);
    if (ok && close_stderr) close(2);
    // Groups go first and the user last, since after setuid the process may no longer change its
    // groups. The user's number serves as the group's too; 0 changes nothing.
    if (ok && user != 0) ok = setgroups(0, nullptr) == 0 && setgid(user) == 0 && setuid(user) == 0;
    if (ok) {
      const struct rlimit no_core {};
      ok = setrlimit(RLIMIT_CORE, &no_core) == 0;
    }
    if (ok && options.address_space_limit != 0) {
      struct rlimit limit {};
      limit.rlim_cur = static_cast<rlim_t>(options.address_space_limit);
      limit.rlim_max = static_cast<rlim_t>(options.address_space_limit);
      ok = setrlimit(RLIMIT_AS, &limit) == 0;
    }
    // Comes after stdout_path is opened, so a relative output path counts from the parent's
    // folder, but a relative program path counts from cwd.
    if (ok && cwd) ok = chdir(cwd) == 0;
    if (ok && options.file_size_limit != 0) {
      struct rlimit limit {};
      limit.rlim_cur = static_cast<rlim_t>(options.file_size_limit);
      limit.rlim_max = static_cast<rlim_t>(options.file_size_limit);
      ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    if (ok) {
      // An ignored signal stays ignored across exec; every one starts at
      // its default action instead.
      for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execve(program.c_str(), argv.data(), envp.data());
    }
    int err = errno;
    ssize_t ignored = write(status_pipe[1], &err, sizeof err);
    (void)ignored;
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    _exit(127);
  }
  // While the parent held these write ends, its reads would never see the end of a stream, and the
  // status read below would block for good.
  close(out_pipe[1]);
  close(err_pipe[1]);
  close(status_pipe[1]);
  int child_errno = 0;
  ssize_t got;
  while ((got = read(status_pipe[0], &child_errno, sizeof child_errno)) < 0 && errno == EINTR) {
  }
  close(status_pipe[0]);
  pid_ = pid;
  fds_[0] = out_pipe[0];
  fds_[1] = err_pipe[0];
  deadline_ms_ = now_ms() + static_cast<std::int64_t>(options.timeout_seconds) * 1000;
  if (got > 0) {
    // A constructor that throws gets no destructor call, so the child is reaped and both streams
    // are closed here.
    finish();
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(child_errno));
  }
}

RunningBinary::~RunningBinary() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    finish();
  }
  for (int& fd : fds_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

// Does one round of at most 64 KiB per stream and returns whether a stream is still open. poll
// skips negative descriptors, so a closed stream needs no special case.
bool RunningBinary::collect(int wait_ms) {
  pollfd fds[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
  if (fds_[0] < 0 && fds_[1] < 0) return false;
  int n = poll(fds, 2, wait_ms);
  if (n < 0 && errno == EINTR) return true;
  std::string* sinks[2] = {&result_.out, &result_.err};
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[65536];
    ssize_t got = read(fds[i].fd, buf, sizeof buf);
    if (got > 0) {
      sinks[i]->append(buf, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      // A pipe ends with 0 bytes, but on Linux a pseudo-terminal ends with the error EIO, so
      // errors other than EINTR count as the end too.
      close(fds_[i]);
      fds_[i] = -1;
    }
  }
  return fds_[0] >= 0 || fds_[1] >= 0;
}

bool RunningBinary::wait_until(const std::function<bool()>& condition, int timeout_ms) {
  const std::int64_t until = now_ms() + timeout_ms;
  while (!condition()) {
    if (now_ms() >= until) return false;
    // Once both streams have closed no more output can come, so the condition gets one last look
    // at what the final round brought.
    if (!collect(1)) return condition();
  }
  return true;
}

void RunningBinary::send_signal(int sig) {
  // After reaping, the system may give the number to another process, hence the check.
  if (pid_ > 0) kill(pid_, sig);
}

// Reads until both streams end before waiting for the child, so a child with much output cannot
// block on a full pipe. At the deadline it is killed once, and reading goes on to collect what it
// had written.
RunResult RunningBinary::finish() {
  if (pid_ <= 0) return result_;
  for (;;) {
    const std::int64_t rest = deadline_ms_ - now_ms();
    if (rest <= 0 && !killed_) {
      kill(pid_, SIGKILL);
      killed_ = true;
    }
    // Waits for the time left but at most a second: 2500 ms left waits 1000, 300 left waits 300.
    if (!collect(rest > 0 ? static_cast<int>(rest < 1000 ? rest : 1000) : 1000)) break;
  }
  int wstatus = 0;
  while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (WIFEXITED(wstatus)) result_.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result_.signal = WTERMSIG(wstatus);
  return result_;
}

RunResult run_binary(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  RunningBinary running(program, args, options);
  return running.finish();
}

const std::string& snrl_binary() {
  static const std::string path = SNRL_BINARY;
  return path;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "snrl-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the real name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; open them so removal works.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Runs before the iterator steps into the entry, so a locked folder is opened in time to be
    // listed.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string full = file(name);
  std::ofstream f(full, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + full);
  return full;
}

// Returns the /proc path of the descriptor, through which a file without a name can still be
// opened, or "" if there is none.
std::string unnamed_file_in(pid_t pid, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The links in /proc show resolved paths, hence canonical. The slash keeps /tmp/a from matching
  // /tmp/ab.
  const std::string prefix = fs::canonical(folder, ec).string() + "/";
  if (ec) return "";
  // The process may end while its descriptors are listed: errors, not throws.
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code, so a descriptor closed meanwhile skips one entry and does not end the
    // loop.
    std::error_code link_ec;
    const std::string link = fs::read_symlink(it->path(), link_ec).string();
    if (!link_ec && link.starts_with(prefix) && link.ends_with(" (deleted)")) return it->path().string();
  }
  return "";
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Counts descriptors, not files: one file opened twice counts as two.
int open_temporary_files(pid_t pid, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string within = fs::canonical(folder, ec).string() + "/";
  if (ec) return 0;
  int count = 0;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code link_ec;
    const std::string target = fs::read_symlink(fd.path(), link_ec).string();
    if (link_ec || !target.starts_with(within)) continue;
    // An unnamed file shows as its folder's "#INODE (deleted)".
    const std::string leaf = target.substr(within.size());
    // The leaf is everything below the folder, so .snrl-x counts but sub/.snrl-x does not.
    if (leaf.starts_with(".snrl-") || (leaf.starts_with("#") && leaf.ends_with(" (deleted)"))) ++count;
  }
  return count;
}
