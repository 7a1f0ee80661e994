#include "hosts/linux/output_path.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace {

// As many links as the kernel follows in one path before ELOOP.
constexpr int MAX_LINKS = 40;

void push_components(const std::string& text, std::deque<std::string>& into) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t slash = text.find('/', start);
    const std::size_t end = slash == std::string::npos ? text.size() : slash;
    if (end > start) parts.push_back(text.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  into.insert(into.begin(), parts.begin(), parts.end());
}

std::string joined(bool absolute, const std::vector<std::string>& parts) {
  std::string path = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) path += '/';
    path += parts[i];
  }
  return path.empty() ? "." : path;
}

// fs.protected_symlinks' rule (may_follow_link): a link in a folder that is
// both sticky and writable by others is followed only by its owner or when
// the folder's owner owns it too.
bool may_follow(const struct stat& link, const struct stat& folder) {
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

}  // namespace

bool resolve_output_path(const std::string& target, OutputPath& out, std::string& reason) {
  bool absolute = target.starts_with('/');
  std::vector<std::string> done;  // components resolved so far: none is a link
  std::deque<std::string> rest;
  push_components(target, rest);
  int links = 0;
  bool end_was_link = false;  // the final component named a link, followed
  bool stopped = false;        // a component could not be looked at
  int missing = 0;             // errno of the lstat that stopped it, 0 if none did
  while (!rest.empty() && !stopped) {
    std::string part = std::move(rest.front());
    rest.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      // done holds no link, so ".." is its parent as the kernel sees it.
      if (!done.empty() && done.back() != "..") {
        done.pop_back();
      } else if (!absolute) {
        done.push_back(part);
      }
      continue;
    }
    const std::string folder = joined(absolute, done);
    done.push_back(part);
    struct stat st {};
    if (lstat(joined(absolute, done).c_str(), &st) != 0) {
      stopped = true;
      missing = errno;
      continue;
    }
    if (!S_ISLNK(st.st_mode)) continue;
    struct stat holder {};
    if (stat(folder.c_str(), &holder) != 0) {
      stopped = true;
      continue;
    }
    const std::string link = joined(absolute, done);
    if (!may_follow(st, holder)) {
      reason = "not following " + link +
               ", a symbolic link another user owns in a sticky folder that others may write";
      return false;
    }
    if (++links > MAX_LINKS) {
      reason = std::strerror(ELOOP);
      return false;
    }
    char text[PATH_MAX];
    const ssize_t n = readlink(link.c_str(), text, sizeof text - 1);
    if (n < 0) {
      reason = std::strerror(errno);
      return false;
    }
    done.pop_back();
    const std::string where(text, static_cast<std::size_t>(n));
    if (where.starts_with('/')) {
      absolute = true;
      done.clear();
    }
    if (rest.empty()) end_was_link = true;
    push_components(where, rest);
  }
  // The rest as spelled, ".." included: past a component that is not
  // there, only the kernel can say what the path means.
  done.insert(done.end(), rest.begin(), rest.end());
  // A link to nothing would be replaced by a file of its own, the link
  // lost.
  if (end_was_link && missing != 0) {
    reason = missing == ENOENT ? std::string("a symbolic link to a missing file") : std::strerror(missing);
    return false;
  }
  out.path = joined(absolute, done);
  if (done.empty() || done.back() == "..") {
    // The target is a folder itself ("." or "/"): it has no name in a
    // folder to take, and opening it as a file says so.
    out.folder = out.path;
    out.leaf.clear();
  } else {
    out.leaf = done.back();
    done.pop_back();
    out.folder = joined(absolute, done);
  }
  return true;
}

bool output_identity(const std::string& target, OutputIdentity& out) {
  OutputPath path;
  std::string reason;
  if (!resolve_output_path(target, path, reason)) return false;
  struct stat folder {};
  if (path.leaf.empty() || stat(path.folder.c_str(), &folder) != 0) return false;
  out.folder_device = folder.st_dev;
  out.folder_inode = folder.st_ino;
  out.leaf = path.leaf;
  struct stat file {};
  out.exists = stat(path.path.c_str(), &file) == 0;
  if (out.exists) {
    out.device = file.st_dev;
    out.inode = file.st_ino;
  }
  return true;
}

bool same_output(const OutputIdentity& a, const OutputIdentity& b) {
  if (a.exists && b.exists && a.device == b.device && a.inode == b.inode) return true;
  return a.folder_device == b.folder_device && a.folder_inode == b.folder_inode && a.leaf == b.leaf;
}
