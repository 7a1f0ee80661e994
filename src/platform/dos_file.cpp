#include "platform/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <new>
#include <vector>

namespace {

// The files this run has opened for reading, by device and inode.
struct FileIdentity {
  dev_t device;
  ino_t inode;
};
std::vector<FileIdentity> files_read;

bool is_shift_jis_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of a well-formed UTF-8 sequence at name[index], or 1 when the bytes
// there do not make one. The ranges of the second byte rule out overlong
// forms, surrogates (ED A0-BF) and values above U+10FFFF (F4 90-BF).
std::size_t utf8_length(std::string_view name, std::size_t index) {
  const auto lead = static_cast<unsigned char>(name[index]);
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return 1;
  }
  if (name.size() - index < length) return 1;
  const auto second = static_cast<unsigned char>(name[index + 1]);
  if (second < second_low || second > second_high) return 1;
  for (std::size_t k = 2; k < length; ++k) {
    if (!is_continuation(static_cast<unsigned char>(name[index + k]))) return 1;
  }
  return length;
}

// The codeset name with case, '-' and '_' dropped, so that SHIFT_JIS,
// Shift-JIS and shiftjis compare alike.
std::string codeset_key(const char* codeset) {
  std::string key;
  for (const char* p = codeset; *p; ++p) {
    char c = *p;
    if (c == '-' || c == '_') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    key += c;
  }
  return key;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// ASCII letters upper-cased, every byte inside a multi-byte character kept:
// a Shift JIS second byte can lie in the range of the ASCII letters.
std::string fold_case(std::string_view name, CharSet charset) {
  std::string folded(name);
  for (std::size_t i = 0; i < folded.size();) {
    const std::size_t n = name_char_length(folded, i, charset);
    if (n == 1 && folded[i] >= 'a' && folded[i] <= 'z') folded[i] = static_cast<char>(folded[i] - 'a' + 'A');
    i += n;
  }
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
// depend on the order the file system lists them in.
std::optional<std::string> match_entry(const std::string& directory, std::string_view component,
                                       CharSet charset) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return std::nullopt;
  const std::string wanted = fold_case(component, charset);
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entry_name(entry->d_name);
    if (entry_name.size() != wanted.size() || fold_case(entry_name, charset) != wanted) continue;
    if (!best || entry_name < *best) best = std::string(entry_name);
  }
  ::closedir(dir);
  return best;
}

}  // namespace

CharSet charset_for_codeset(const char* codeset) {
  if (!codeset) return CharSet::single_byte;
  const std::string key = codeset_key(codeset);
  if (key == "UTF8") return CharSet::utf8;
  if (key == "SHIFTJIS" || key == "SJIS" || key == "CP932" || key == "WINDOWS31J" || key == "MSKANJI" ||
      key == "CSSHIFTJIS" || key == "IBM943" || key == "IBM932") {
    return CharSet::shift_jis;
  }
  return CharSet::single_byte;
}

std::size_t name_char_length(std::string_view name, std::size_t index, CharSet charset) {
  switch (charset) {
    case CharSet::shift_jis:
      if (is_shift_jis_lead(static_cast<unsigned char>(name[index])) && index + 1 < name.size() &&
          name[index + 1] != '\0') {
        return 2;
      }
      return 1;
    case CharSet::utf8:
      return utf8_length(name, index);
    case CharSet::single_byte:
      break;
  }
  return 1;
}

namespace {

std::FILE* open_resolved(const char* name, CharSet charset) {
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

  std::string path = is_separator(whole[0]) ? "/" : "";
  for (const std::string_view component : split_components(whole, charset)) {
    std::string spelled = join(path, component);
    if (exists(spelled)) {
      path = std::move(spelled);
      continue;
    }
    const std::optional<std::string> entry = match_entry(path, component, charset);
    if (!entry) {
      errno = ENOENT;
      return nullptr;
    }
    path = join(path, *entry);
  }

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

std::FILE* dos_open_read(const char* name, CharSet charset) {
  // Resolving the name builds strings. With no memory for them the file
  // cannot be opened, as fopen fails with ENOMEM when it has none for its
  // stream.
  try {
    return open_resolved(name, charset);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return nullptr;
  }
}

bool dos_file_was_read(const char* host_path) {
  struct stat st;
  if (::stat(host_path, &st) != 0) return false;
  for (const FileIdentity& f : files_read)
    if (f.device == st.st_dev && f.inode == st.st_ino) return true;
  return false;
}
