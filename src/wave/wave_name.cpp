/*
 * Splits a path into drive, directory, base and extension in one forward scan; the helpers that
 * append a default extension or compare one both rely on that split.
 */
#include "wave/wave_name.h"

#include <cstring>

PathParts split_path(std::string_view path, CharSet charset) {
  PathParts parts;
  std::size_t start = 0;
  // The byte before the colon need not be a letter, only not NUL.
  if (path.size() >= 2 && path[0] != '\0' && path[1] == ':') {
    parts.drive = path.substr(0, 2);
    start = 2;
  }

  std::size_t final_start = start;
  std::size_t last_dot = std::string_view::npos;
  for (std::size_t i = start; i < path.size();) {
    // Stepping by whole characters keeps a later byte of a multi-byte character from passing for a
    // separator or a dot.
    const std::size_t n = name_char_length(path, i, charset);
    if (n == 1) {
      if (path[i] == '\\' || path[i] == '/') final_start = i + 1;
      if (path[i] == '.') last_dot = i;
    }
    i += n;
  }

  parts.directory = path.substr(start, final_start - start);
  // A dot inside the directory starts no extension: in A.B\C last_dot is 1 and final_start 4, so
  // the base is C.
  if (last_dot != std::string_view::npos && last_dot >= final_start) {
    parts.base = path.substr(final_start, last_dot - final_start);
    parts.extension = path.substr(last_dot);
  } else {
    parts.base = path.substr(final_start);
  }
  return parts;
}

bool add_default_ext(char* name, std::size_t capacity, std::string_view ext, CharSet charset) {
  const std::size_t length = std::strlen(name);
  // A name ending in a bare dot has the extension "." and is left alone.
  if (!split_path(std::string_view(name, length), charset).extension.empty()) return true;
  // The 1 is for the NUL: VOICE plus .WAV needs a capacity of 10. On false the name is unchanged.
  if (length + ext.size() + 1 > capacity) return false;
  std::memcpy(name + length, ext.data(), ext.size());
  name[length + ext.size()] = '\0';
  return true;
}

// Case counts: .wav against .WAV gives 1.
int compare_ext(std::string_view name, std::string_view ext, CharSet charset) {
  const std::string_view own = split_path(name, charset).extension;
  // Byte by byte as unsigned values; where one ends first its NUL, the
  // smallest byte, meets a byte of the other.
  for (std::size_t i = 0;; ++i) {
    const unsigned a = i < own.size() ? static_cast<unsigned char>(own[i]) : 0;
    const unsigned b = i < ext.size() ? static_cast<unsigned char>(ext[i]) : 0;
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
  }
}

void upper_name(char* name, CharSet charset) { upper_ascii(name, std::strlen(name), charset); }
