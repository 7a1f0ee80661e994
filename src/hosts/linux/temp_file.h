// A file written beside its target and given the target's name only once
// it is complete and on the disk.
//
// Three signals can be neither caught nor blocked, and end the process
// with no chance to remove anything: SIGKILL, and signals 32 and 33, which
// glibc keeps below SIGRTMIN for its threads (sigaction and sigaddset
// refuse them, sigfillset leaves them out, sigprocmask never blocks them).
// Those two end a process by their default action until glibc takes them
// for itself, 33 when a first thread starts and 32 on a first
// pthread_cancel; its handlers ignore them from other processes.
//
// The file starts unnamed (O_TMPFILE in the target's folder): it has no
// entry in the folder while it is written, and the kernel frees it however
// the process ends, those three signals and power loss included. Only one
// of the three in commit, between giving it a name and the rename, can
// leave it behind under that name. Where the filesystem or the kernel
// refuses O_TMPFILE, or /proc/self/fd is missing, it is a named file
// instead, FOLDER/.snrl-XXXXXX, created with every other signal blocked
// and listed for removal before it exists; the three signals, and a crash
// of the machine, leave it behind.
//
// While a named file exists, every catchable signal whose default action
// ends the process (SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGSEGV, ... and the
// real-time signals SIGRTMIN to SIGRTMAX) removes it, then ends the
// process by that default action. A signal ignored, or caught by a handler
// of the program's own, when the file is created is left as it was; what
// the program sets for a signal while the file exists is not undone when
// the file goes.
//
// The signals are blocked for the whole process (sigprocmask), which is
// what the program is: no thread of its own. At most 16 named files exist
// at once in a process; past that, create fails.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <utility>

// Every catchable signal blocked while the object lives: what comes in
// meanwhile is delivered when it goes.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

class TempFile {
 public:
  // How the file starts. create falls back from unnamed to named on its
  // own; asking for named goes straight there, for tests of that path on a
  // filesystem that takes O_TMPFILE.
  enum class Start { unnamed, named };

  explicit TempFile(Start start = Start::unnamed) : start_(start) {}
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates the file in target's folder, with the target's permission bits
  // (set-id bits dropped), and its owner and group as far as this process
  // may set them, when it exists; else as a new file made there with 0666
  // (less the umask, or as the folder's default ACL). A symbolic link in
  // target's path is followed as output_path.h says; when target itself is
  // a link, the file it names is what commit replaces and the link stays.
  // Fails (false, error set to one "error: " line naming target) when the
  // folder is missing or not writable, when a link may not be followed or
  // names a missing file, when the target is something other than a
  // regular file, or a file this process may not write.
  bool create(const std::string& target, std::string& error);

  // The descriptor, open for reading and writing at offset 0; -1 before
  // create and after commit or discard.
  int fd() const { return fd_; }

  // Puts the file in the target's place, in four steps that a caller with
  // several files to commit together may take one by one:
  //   1. to_disk: fsync of the file;
  //   2. prepare_name: a name in the folder (linkat from /proc/self/fd,
  //      when the file is unnamed) and the descriptor closed; with signals
  //      held off (SignalsHeld) from here until step 3;
  //   3. take_name: rename over the target;
  //   4. sync_folder: fsync of the folder, so that the new entry survives a
  //      crash.
  // A failure up to step 3 removes the file and leaves the target as it
  // was. A failure of step 4 (EIO, say) is reported the same way, but the
  // target already holds the new contents; a filesystem that cannot sync a
  // folder (EINVAL) is not a failure, and neither is a folder this process
  // may write but not read, which cannot be opened to be synced. Error is
  // one "error: " line naming the target and the reason. commit takes the
  // four steps at once.
  bool to_disk(std::string& error);
  bool prepare_name(std::string& error);
  bool take_name(std::string& error);
  bool sync_folder(std::string& error);
  bool commit(std::string& error);

  // Closes and removes the file; the target is left as it was. Safe to call
  // at any time and more than once; the destructor calls it.
  void discard();

  // "error: cannot write TARGET: REASON\n", the reason given as an errno
  // value or as text; "error: SUBJECT: REASON\n" once the messages have a
  // subject of their own (a setting's name and value, say).
  std::string failure(int err) const;
  std::string failure(const std::string& reason) const;
  void set_subject(std::string subject) { subject_ = std::move(subject); }

 private:
  // Each returns 0, an errno value or one of temp_file.cpp's own codes.
  int open_unnamed(mode_t mode);
  int open_named(mode_t mode);
  int name_unnamed();
  void keep_owner(uid_t uid, gid_t gid);
  void close_fd();

  Start start_;
  std::string target_;  // as given, for messages
  std::string subject_;  // what the messages name instead of the target, when set
  std::string leaf_;    // the name replaced in the folder: target's, or that of the file a link names
  int folder_ = -1;     // the folder, O_RDONLY, or O_PATH when it cannot be read
  bool folder_readable_ = false;
  int fd_ = -1;
  bool unnamed_ = false;  // fd_ is an O_TMPFILE file, with no name of its own
  std::string name_;      // the file's name in the folder while it has one
  int slot_ = -1;         // name_'s entry in the signal handler's list
};
