// A file written beside its target under a hidden temporary name, renamed
// over the target only once it is complete.
//
// The temporary file is NAME's folder/.NAME.XXXXXX (mkstemp). While it
// exists, SIGINT and SIGTERM remove it before the process ends by the
// signal's default action, so an interrupted run never leaves it behind and
// never touches an existing target. A signal the process ignored when the
// file was created stays ignored.
#pragma once

#include <atomic>
#include <string>

class TempFile {
 public:
  TempFile() = default;
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates the temporary file for target, with the target's permission
  // bits when it exists, else 0666 less the umask. Fails (false, error set
  // to one "error: " line naming target) when the folder is missing or not
  // writable, when target is something other than a regular file, or when
  // it is a file this process may not write.
  bool create(const std::string& target, std::string& error);

  // The open descriptor, or -1.
  int fd() const { return fd_; }
  const std::string& path() const { return temp_path_; }

  // Closes the file and renames it over the target. On failure the
  // temporary file is removed and error names the target and the reason;
  // the target is left as it was.
  bool commit(std::string& error);

  // Has the kernel drop the cached pages of the file that commit will
  // replace, when there is one, so that the rename does not have to free
  // them: a file written moments ago (the previous render of the same
  // wave, say) holds a page per 4 KB, and freeing them was most of the
  // rename's time. Pages still being written out are waited for first, a
  // megabyte at a time, stopping between two when stop is set. The file's
  // contents are not touched. For a helper thread while the temporary file
  // is written; not beside create, commit or discard.
  void drop_target_cache(const std::atomic<bool>& stop) const;

  // Closes and removes the temporary file; the target is left as it was.
  // Safe to call at any time and more than once.
  void discard();

  // "error: cannot write TARGET: REASON\n", the reason given as an errno
  // value or as text.
  std::string failure(int err) const;
  std::string failure(const std::string& reason) const;

 private:
  void close_fd();

  std::string target_;     // as given, for messages
  std::string final_path_;  // what gets replaced: target, or the file a symlink names
  std::string temp_path_;
  int fd_ = -1;
  int slot_ = -1;  // entry in the signal handler's list of files to remove
};
