#include "sound/temp_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Files the signal handler removes. The handler may run between any two
// instructions, so it reads only fixed storage: a slot's path is complete
// before its flag is raised, and the flag drops before the path changes.
constexpr int SLOTS = 8;
char slot_path[SLOTS][PATH_MAX];
volatile sig_atomic_t slot_used[SLOTS];

constexpr int CAUGHT[] = {SIGINT, SIGTERM};
struct sigaction previous[2];
int slots_taken = 0;  // handlers are installed while this is above 0

extern "C" void remove_temporaries(int sig) {
  for (int i = 0; i < SLOTS; ++i) {
    if (slot_used[i]) unlink(slot_path[i]);
  }
  // SA_RESETHAND put the default action back; the signal is blocked while
  // the handler runs, so it takes effect as the handler returns.
  raise(sig);
}

void install_handlers() {
  for (int i = 0; i < 2; ++i) {
    struct sigaction now {};
    sigaction(CAUGHT[i], nullptr, &previous[i]);
    if (previous[i].sa_handler == SIG_IGN) continue;  // nohup and friends: leave it ignored
    now.sa_handler = remove_temporaries;
    sigemptyset(&now.sa_mask);
    for (int sig : CAUGHT) sigaddset(&now.sa_mask, sig);
    now.sa_flags = SA_RESETHAND;
    sigaction(CAUGHT[i], &now, nullptr);
  }
}

void restore_handlers() {
  for (int i = 0; i < 2; ++i) sigaction(CAUGHT[i], &previous[i], nullptr);
}

// Claims a slot for path; -1 when all are taken or the path is too long,
// in which case the file is still removed on every ordinary path.
int claim_slot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < SLOTS; ++i) {
    if (slot_used[i]) continue;
    std::memcpy(slot_path[i], path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot_used[i] = 1;
    if (slots_taken++ == 0) install_handlers();
    return i;
  }
  return -1;
}

void release_slot(int slot) {
  if (slot < 0) return;
  slot_used[slot] = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (--slots_taken == 0) restore_handlers();
}

std::string leaf_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t creation_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

TempFile::~TempFile() { discard(); }

std::string TempFile::failure(int err) const { return failure(std::string(std::strerror(err))); }

std::string TempFile::failure(const std::string& reason) const {
  return "error: cannot write " + target_ + ": " + reason + "\n";
}

bool TempFile::create(const std::string& target, std::string& error) {
  discard();
  target_ = target;
  final_path_ = target;

  mode_t mode = creation_mode();
  struct stat st {};
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Replace the file the link names and keep the link.
    char resolved[PATH_MAX];
    if (realpath(target.c_str(), resolved)) final_path_ = resolved;
  }
  if (stat(final_path_.c_str(), &st) == 0) {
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
    if (faccessat(AT_FDCWD, final_path_.c_str(), W_OK, AT_EACCESS) != 0) {
      error = failure(errno);
      return false;
    }
    mode = st.st_mode & 0777;  // never carry set-id bits over to new contents
  }
  if (leaf_of(final_path_).empty()) {
    error = failure(EISDIR);
    return false;
  }

  std::size_t leaf_at = final_path_.rfind('/') + 1;  // 0 when there is no folder part
  std::string pattern = final_path_.substr(0, leaf_at) + "." + final_path_.substr(leaf_at) + ".XXXXXX";
  // No signal may end the process between creating the file and listing it
  // for removal.
  sigset_t caught, saved;
  sigemptyset(&caught);
  for (int sig : CAUGHT) sigaddset(&caught, sig);
  sigprocmask(SIG_BLOCK, &caught, &saved);
  int fd = mkstemp(pattern.data());
  int err = errno;
  if (fd >= 0) {
    temp_path_ = pattern;
    fd_ = fd;
    slot_ = claim_slot(temp_path_);
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  if (fd < 0) {
    error = failure(err);
    return false;
  }
  if (fchmod(fd_, mode) != 0) {
    err = errno;
    discard();
    error = failure(err);
    return false;
  }
  return true;
}

void TempFile::close_fd() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void TempFile::drop_target_cache(const std::atomic<bool>& stop) const {
  // Whatever has taken the name meanwhile is neither waited for
  // (O_NONBLOCK) nor followed (O_NOFOLLOW); only a regular file is advised.
  const int fd = open(final_path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // A page that is dirty or under writeback cannot be dropped: each
    // range is written out and waited for, then dropped.
    constexpr off_t RANGE = off_t{1} << 20;
    for (off_t at = 0; at < st.st_size && !stop.load(std::memory_order_relaxed); at += RANGE) {
      sync_file_range(fd, at, RANGE, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
      posix_fadvise(fd, at, RANGE, POSIX_FADV_DONTNEED);
    }
  }
  close(fd);
}

bool TempFile::commit(std::string& error) {
  if (fd_ < 0) {
    error = failure(EBADF);
    return false;
  }
  // No fsync: the data reaches the disk in the kernel's own time, as for
  // any program that writes a file, and waiting for it (3 ms when the disk
  // is idle, tens when it is busy) would be most of a render's time. The
  // rename is what keeps a part-written file from ever having the target's
  // name; only a crash of the whole system before the kernel has written
  // the file could leave less, and ext4, which starts writing out a file
  // renamed over another at the rename, keeps the old or the new one.
  int err = 0;
  if (close(fd_) != 0) err = errno;
  fd_ = -1;
  if (err == 0 && rename(temp_path_.c_str(), final_path_.c_str()) != 0) err = errno;
  if (err != 0) {
    discard();
    error = failure(err);
    return false;
  }
  // The file has its name now; the handler must not remove it.
  release_slot(slot_);
  slot_ = -1;
  temp_path_.clear();
  return true;
}

void TempFile::discard() {
  close_fd();
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  release_slot(slot_);
  slot_ = -1;
  temp_path_.clear();
}
