#include "hosts/common/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// ASCII letters upper-cased, every byte inside a multi-byte character kept.
std::string fold_case(std::string_view name, CharSet charset) {
  std::string folded(name);
  upper_ascii(folded, charset);
  return folded;
}

// The components between separators; empty ones (doubled or trailing
// separators) are dropped, as the host's own path lookup would.
std::vector<std::string_view> split_components(std::string_view name, CharSet charset) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = name_char_length(name, i, charset);
    if (n == 1 && is_separator(name[i])) {
      if (i > start) parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
    i += n;
  }
  if (start < name.size()) parts.push_back(name.substr(start));
  return parts;
}

std::string join(const std::string& directory, std::string_view entry) {
  if (directory.empty()) return std::string(entry);
  if (directory.back() == '/') return directory + std::string(entry);
  return directory + "/" + std::string(entry);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The entry of directory that equals component but for ASCII letter case;
// the first in byte order when there are several, so the choice does not
// depend on the order the file system lists them in. Every such entry goes
// into all when it is given.
std::optional<std::string> match_entry(const std::string& directory, std::string_view component, CharSet charset,
                                       std::vector<std::string>* all = nullptr) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return std::nullopt;
  const std::string wanted = fold_case(component, charset);
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name(entry->d_name);
    if (entry_name.size() != wanted.size() || fold_case(entry_name, charset) != wanted) continue;
    if (all) all->emplace_back(entry_name);
    if (!best || entry_name < *best) best = std::string(entry_name);
  }
  ::closedir(dir);
  return best;
}

// How far a name's components resolve, as DOS finds them: each as spelled
// when it exists, else the entry that differs from it only in letter case.
// path: the host path of the components found, found: how many there are.
// With twins given, the last component's entries that differ from it only
// in case, but for the one taken, go there.
struct Walk {
  std::string path;
  std::size_t found = 0;
};

Walk walk(std::string_view whole, const std::vector<std::string_view>& components, CharSet charset,
          std::vector<std::string>* twins) {
  Walk w;
  w.path = is_separator(whole[0]) ? "/" : "";
  for (; w.found < components.size(); ++w.found) {
    const std::string_view component = components[w.found];
    const bool last = w.found + 1 == components.size();
    std::vector<std::string> all;
    std::optional<std::string> entry;
    if (exists(join(w.path, component))) entry = std::string(component);
    if (!entry || (last && twins)) {
      const std::optional<std::string> match = match_entry(w.path, component, charset, last && twins ? &all : nullptr);
      if (!entry) entry = match;
    }
    if (!entry) break;
    for (std::string& twin : all) {
      if (twin != *entry) twins->push_back(std::move(twin));
    }
    w.path = join(w.path, *entry);
  }
  return w;
}

std::FILE* open_resolved(const char* name, CharSet charset, std::vector<DosFiles::FileIdentity>& files_read) {
  const std::string_view whole(name);
  // A drive letter names a disk the host does not have.
  if (whole.size() >= 2 && whole[1] == ':') {
    errno = ENOENT;
    return nullptr;
  }
  if (whole.empty()) {
    errno = ENOENT;
    return nullptr;
  }

  const std::vector<std::string_view> components = split_components(whole, charset);
  const Walk w = walk(whole, components, charset, nullptr);
  if (w.found < components.size()) {
    errno = ENOENT;
    return nullptr;
  }
  const std::string& path = w.path;

  files_read.reserve(files_read.size() + 1);  // so that nothing throws once the file is open
  // O_NONBLOCK so that a FIFO does not wait for a writer before it is refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    ::close(fd);
    return nullptr;
  }
  files_read.push_back({st.st_dev, st.st_ino});
  return file;
}

}  // namespace

std::FILE* DosFiles::open_read(const char* name, CharSet charset) {
  // Resolving the name builds strings. With no memory for them the file
  // cannot be opened, as fopen fails with ENOMEM when it has none for its
  // stream.
  try {
    return open_resolved(name, charset, files_read_);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return nullptr;
  }
}

DiskName DosFiles::disk_name(const char* name, std::string_view typed, CharSet charset) const {
  const std::string_view whole(name);
  if (typed.size() != whole.size()) typed = whole;
  DiskName shown;
  // A drive is not found, nor is an empty name.
  if (whole.empty() || (whole.size() >= 2 && whole[1] == ':')) {
    shown.path = typed;
    return shown;
  }
  const std::vector<std::string_view> components = split_components(whole, charset);
  Walk w = walk(whole, components, charset, &shown.case_twins);
  // From the first component not found, the rest as typed.
  for (std::size_t rest = w.found; rest < components.size(); ++rest) {
    const std::size_t at = static_cast<std::size_t>(components[rest].data() - whole.data());
    w.path = join(w.path, typed.substr(at, components[rest].size()));
  }
  shown.found = w.found == components.size();
  std::sort(shown.case_twins.begin(), shown.case_twins.end());
  shown.path = std::move(w.path);
  return shown;
}

bool DosFiles::was_read(const char* host_path) const {
  struct stat st;
  if (::stat(host_path, &st) != 0) return false;
  for (const FileIdentity& f : files_read_)
    if (f.device == st.st_dev && f.inode == st.st_ino) return true;
  return false;
}
