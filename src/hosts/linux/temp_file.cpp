#include "hosts/linux/temp_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hosts/linux/output_path.h"

namespace {

// Codes beside errno values for what has no errno of its own.
constexpr int NO_SLOT = -1;    // the handler's list is full
constexpr int FALL_BACK = -2;  // O_TMPFILE cannot be used here; a named file can

// ---- The names the signal handler removes ---------------------------------

// The handler may run between any two instructions, so it reads only fixed
// storage: a slot is filled before its flag is raised, and
// the flag drops before the slot changes. Each entry is a folder descriptor
// and a short name in it, which stay right when the process changes its
// working folder and need no PATH_MAX buffers.
constexpr int SLOTS = 16;
constexpr std::size_t NAME_BYTES = 16;
constexpr char PREFIX[] = ".snrl-";
constexpr std::size_t RANDOM_CHARS = 6;
static_assert(sizeof PREFIX - 1 + RANDOM_CHARS < NAME_BYTES);

struct Slot {
  int folder;
  pid_t owner;  // a forked child that dies must not remove its parent's file
  char name[NAME_BYTES];
};
Slot slots[SLOTS];
std::atomic<int> slot_used[SLOTS];
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the flags");
int slots_taken = 0;  // handlers are installed while this is above 0

// What a terminating signal's handler leaves to restore.
struct sigaction previous[NSIG];
bool taken[NSIG];

extern "C" void remove_named_files(int sig) {
  const int saved_errno = errno;  // for the rare return: the default action re-installed meanwhile ignores it
  const pid_t self = getpid();
  for (int i = 0; i < SLOTS; ++i) {
    if (slot_used[i].load(std::memory_order_acquire) && slots[i].owner == self) {
      unlinkat(slots[i].folder, slots[i].name, 0);
    }
  }
  // SA_RESETHAND put the default action back; the signal is blocked while
  // the handler runs, so it takes effect as the handler returns.
  raise(sig);
  errno = saved_errno;
}

// The catchable signals whose default action ends the process (signal(7)):
// "Term" and "Core". SIGKILL cannot be caught; the stop signals, SIGCHLD,
// SIGCONT, SIGURG and SIGWINCH do not end it.
sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
                  SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGSYS}) {
    sigaddset(&set, sig);
  }
#ifdef SIGSTKFLT
  sigaddset(&set, SIGSTKFLT);
#endif
#ifdef SIGPWR
  sigaddset(&set, SIGPWR);
#endif
  // SIGRTMIN is a call: the C library keeps the lowest few for its own use.
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  return set;
}

void install_handlers() {
  const sigset_t ending = ending_signals();
  struct sigaction ours {};
  ours.sa_handler = remove_named_files;
  ours.sa_mask = ending;  // a second signal waits until the first has ended the process
  ours.sa_flags = SA_RESETHAND;
  for (int sig = 1; sig < NSIG; ++sig) {
    taken[sig] = false;
    if (sigismember(&ending, sig) != 1 || sigaction(sig, nullptr, &previous[sig]) != 0) continue;
    // Ignored (nohup and friends) stays ignored; a handler of the
    // program's own keeps the signal.
    if ((previous[sig].sa_flags & SA_SIGINFO) || previous[sig].sa_handler != SIG_DFL) continue;
    taken[sig] = sigaction(sig, &ours, nullptr) == 0;
  }
}

void restore_handlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!taken[sig]) continue;
    taken[sig] = false;
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0) continue;
    // A handler installed meanwhile (SIGXFSZ ignored by the file output,
    // say) is the program's choice and stays.
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == remove_named_files) sigaction(sig, &previous[sig], nullptr);
  }
}

// Lists name in folder for removal; NO_SLOT when the list is full. Called
// before the file exists, so that no moment has it present and unlisted.
int claim_slot(int folder, const char* name) {
  for (int i = 0; i < SLOTS; ++i) {
    if (slot_used[i].load(std::memory_order_relaxed)) continue;
    slots[i].folder = folder;
    slots[i].owner = getpid();
    std::memcpy(slots[i].name, name, std::strlen(name) + 1);
    slot_used[i].store(1, std::memory_order_release);
    if (slots_taken++ == 0) install_handlers();
    return i;
  }
  return NO_SLOT;
}

void release_slot(int slot) {
  if (slot < 0) return;
  slot_used[slot].store(0, std::memory_order_release);
  if (--slots_taken == 0) restore_handlers();
}

// ".snrl-" and six random letters or digits: 62^6 names, so a clash with a
// file already there is retried and practically never twice. The fixed
// length leaves a target's leaf all of NAME_MAX.
void fresh_name(char (&name)[NAME_BYTES]) {
  static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[RANDOM_CHARS];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // Early in boot the pool may not be ready; the name need only differ
    // from those around it, not be secret.
    static std::uint64_t count = 0;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t x = (static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 32)) +
                      ++count * 0x9E3779B97F4A7C15u;
    for (unsigned char& b : bytes) {
      x ^= x >> 29;
      x *= 0xBF58476D1CE4E5B9u;
      b = static_cast<unsigned char>(x >> 56);
    }
  }
  std::memcpy(name, PREFIX, sizeof PREFIX - 1);
  for (std::size_t k = 0; k < RANDOM_CHARS; ++k) name[sizeof PREFIX - 1 + k] = LETTERS[bytes[k] % (sizeof LETTERS - 1)];
  name[sizeof PREFIX - 1 + RANDOM_CHARS] = '\0';
}

// Tries fresh names in folder until make creates a file under one; name is
// set on success. With a slot to fill, each name is listed for removal
// before the file exists. Returns 0, the errno of a failure other than a
// clash, or NO_SLOT. For signals blocked.
template <class Make>
int with_fresh_name(int folder, std::string& name, int* slot, Make make) {
  constexpr int ATTEMPTS = 100;
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    char candidate[NAME_BYTES];
    fresh_name(candidate);
    if (slot) {
      *slot = claim_slot(folder, candidate);
      if (*slot < 0) return NO_SLOT;
    }
    if (make(candidate)) {
      name = candidate;
      return 0;
    }
    const int err = errno;
    if (slot) {
      release_slot(*slot);
      *slot = -1;
    }
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string reason(int err) {
  return err == NO_SLOT ? std::string("too many temporary files at once") : std::string(std::strerror(err));
}

}  // namespace

SignalsHeld::SignalsHeld() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &saved_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

TempFile::~TempFile() { discard(); }

std::string TempFile::failure(int err) const { return failure(std::string(std::strerror(err))); }

std::string TempFile::failure(const std::string& why) const {
  return "error: " + (subject_.empty() ? "cannot write " + target_ : subject_) + ": " + why + "\n";
}

bool TempFile::create(const std::string& target, std::string& error) {
  discard();
  target_ = target;

  // A target spelled as a folder has no name to take.
  if (target.empty() || target.ends_with('/')) {
    error = failure(EISDIR);
    return false;
  }
  // Every link in the path followed here, under the rule of
  // output_path.h; a link to a file is replaced through, the link kept.
  OutputPath resolved;
  std::string why;
  if (!resolve_output_path(target, resolved, why)) {
    error = failure(why);
    return false;
  }
  const std::string& final_path = resolved.path;
  struct stat st {};
  bool exists = false;
  if (stat(final_path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error = failure(EISDIR);
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      // Renaming over a device or a pipe would replace it, not write to it.
      error = failure(std::string("not a regular file"));
      return false;
    }
    // Renaming needs only the folder's permission; a file its owner made
    // read-only is meant to stay as it is, so it is refused as writing into
    // it would be.
    if (faccessat(AT_FDCWD, final_path.c_str(), W_OK, AT_EACCESS) != 0) {
      error = failure(errno);
      return false;
    }
    exists = true;
  }

  leaf_ = resolved.leaf;
  if (leaf_.empty()) {
    error = failure(EISDIR);
    return false;
  }
  const std::string& folder = resolved.folder;
  // Held from here to the end, so that every step works in the same folder
  // whatever is renamed around it. Reading it is needed only to sync it; a
  // folder this process may write but not read still takes the file.
  folder_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  folder_readable_ = folder_ >= 0;
  if (folder_ < 0 && errno == EACCES) folder_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) {
    error = failure(errno);
    return false;
  }

  // A new file is opened with 0666 for the kernel to apply the umask or
  // the folder's default ACL, as for any file created there; one that
  // replaces a file takes its owner, group and bits (set-id bits never
  // carried over to new contents) and starts private until then.
  const mode_t open_mode = exists ? 0600 : 0666;
  int err = start_ == Start::unnamed ? open_unnamed(open_mode) : FALL_BACK;
  if (err == FALL_BACK) err = open_named(open_mode);
  if (err == 0 && exists) {
    keep_owner(st.st_uid, st.st_gid);
    // After the chown, which clears set-id bits: the mode set last is the
    // one the file keeps.
    if (fchmod(fd_, st.st_mode & 0777) != 0) err = errno;
  }
  if (err != 0) {
    discard();
    error = failure(reason(err));
    return false;
  }
  return true;
}

int TempFile::open_unnamed(mode_t mode) {
  const int fd = openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd < 0) {
    // EOPNOTSUPP: a filesystem without O_TMPFILE (before Linux 3.11 most
    // had none, and some network and FUSE ones still do not). EISDIR: a
    // kernel older than the flag, which sees only the O_DIRECTORY in it.
    // EINVAL: a kernel or filesystem that rejects the combination.
    // Anything else (EACCES, EROFS, ENOSPC...) would fail a named file too.
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? FALL_BACK : errno;
  }
  fd_ = fd;
  unnamed_ = true;
  // commit names the file through /proc/self/fd/N (linkat by descriptor
  // alone, AT_EMPTY_PATH, needs CAP_DAC_READ_SEARCH). Where /proc is not
  // mounted, as in some chroots and containers, that is found now, while a
  // named file can still be used instead.
  struct stat by_fd {}, by_proc {};
  if (fstat(fd, &by_fd) != 0 || stat(proc_path(fd).c_str(), &by_proc) != 0 || by_fd.st_dev != by_proc.st_dev ||
      by_fd.st_ino != by_proc.st_ino) {
    close_fd();
    unnamed_ = false;
    return FALL_BACK;
  }
  return 0;
}

int TempFile::open_named(mode_t mode) {
  // No signal may end the process between creating the file and listing
  // it: it is listed first, with signals blocked here.
  SignalsHeld held;
  return with_fresh_name(folder_, name_, &slot_, [&](const char* name) {
    fd_ = openat(folder_, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    return fd_ >= 0;
  });
}

// With signals blocked (the program has no other thread to take one): no
// signal can come between the name and the rename, so the name needs no
// slot.
int TempFile::name_unnamed() {
  const std::string source = proc_path(fd_);
  return with_fresh_name(folder_, name_, nullptr, [&](const char* name) {
    return linkat(AT_FDCWD, source.c_str(), folder_, name, AT_SYMLINK_FOLLOW) == 0;
  });
}

// As sed -i and cp -p do: root gives a file it replaces back to its owner;
// anyone else may not give a file away (EPERM) but may still set a group
// they belong to. Neither is a reason to fail, nor is a filesystem without
// owners, or an owner the user namespace does not map (EINVAL): the file
// then stays this process's, as a file it made anew would be.
void TempFile::keep_owner(uid_t uid, gid_t gid) {
  if (fchown(fd_, uid, gid) != 0 && fchown(fd_, static_cast<uid_t>(-1), gid) != 0) {
    // The owner and group a new file gets here.
  }
}

void TempFile::close_fd() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool TempFile::to_disk(std::string& error) {
  if (fd_ < 0) {
    error = failure(EBADF);
    return false;
  }
  // The data and the inode reach the disk before the file takes the name:
  // otherwise a crash soon after the rename can leave the target empty or
  // part-written on a filesystem that may commit the rename before the
  // data (XFS; ext4 without its replace-by-rename heuristic,
  // noauto_da_alloc). An error here is a write that never reached the
  // disk (EIO, or ENOSPC from delayed allocation).
  if (fsync(fd_) == 0) return true;
  error = failure(errno);
  discard();
  return false;
}

bool TempFile::prepare_name(std::string& error) {
  if (fd_ < 0) {
    error = failure(EBADF);
    return false;
  }
  // An unnamed file takes a name only with signals held off until the
  // rename takes it away again: no signal can end the process with the
  // name left in the folder (SIGKILL aside).
  int err = unnamed_ ? name_unnamed() : 0;
  // After fsync a close that fails is a rare network filesystem's late
  // error; the file is not trusted with the name then.
  if (close(fd_) != 0 && err == 0) err = errno;
  fd_ = -1;
  if (err == 0) return true;
  error = failure(reason(err));
  discard();
  return false;
}

bool TempFile::take_name(std::string& error) {
  if (name_.empty()) {
    error = failure(EBADF);
    return false;
  }
  if (renameat(folder_, name_.c_str(), folder_, leaf_.c_str()) != 0) {
    error = failure(errno);
    discard();
    return false;
  }
  // The name is the target's now; the handler must not remove it.
  release_slot(slot_);
  slot_ = -1;
  name_.clear();
  return true;
}

bool TempFile::sync_folder(std::string& error) {
  // The rename is a change of the folder, on the disk only once the folder
  // is synced; before that a crash can bring back the old entry, or none.
  const int err = folder_readable_ && fsync(folder_) != 0 && errno != EINVAL ? errno : 0;
  discard();  // closes the folder; the file has gone to its name
  if (err == 0) return true;
  error = failure(err);
  return false;
}

bool TempFile::commit(std::string& error) {
  if (!to_disk(error)) return false;
  {
    SignalsHeld held;
    if (!prepare_name(error) || !take_name(error)) return false;
  }
  return sync_folder(error);
}

void TempFile::discard() {
  close_fd();
  if (!name_.empty()) unlinkat(folder_, name_.c_str(), 0);
  release_slot(slot_);
  slot_ = -1;
  name_.clear();
  unnamed_ = false;
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
  folder_readable_ = false;
}
