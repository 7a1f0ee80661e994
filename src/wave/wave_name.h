// Wave file names: the parts of a DOS name, its default extension, the
// extension test and upper-casing.
//
// A name is a byte string in the locale's character set (CharSet): no byte
// inside a multi-byte character is ever taken for a separator, a dot or a
// letter. The parts are views of the whole name, so a long directory, base or
// extension is never cut short: the extension tests see all of it.
#pragma once

#include <cstddef>
#include <string_view>

#include "dos/char_set.h"

// Bytes of the wave name buffer, terminating NUL included.
inline constexpr std::size_t WAVE_NAME_SIZE = 128;

// The four parts of a name; each is a view into the name that was split, and
// drive + directory + base + extension is the whole name.
struct PathParts {
  std::string_view drive;      // the first byte and a colon, or empty
  std::string_view directory;  // up to and including the last `\` or `/`, or empty
  std::string_view base;       // between the directory and the extension
  std::string_view extension;  // from the last `.` of the final component to the end, or empty
};

// Splits path. The drive is the first two bytes when the second is ':',
// whatever the first is. Separators and the last dot are looked for one
// character at a time after the drive; a dot before the last separator makes
// no extension, and a final component whose only dot is its first byte is all
// extension (".A.B" has base ".A" and extension ".B").
PathParts split_path(std::string_view path, CharSet charset);

// If the NUL-terminated name in name[0 .. capacity-1] has an empty extension,
// appends ext to it. Returns false, leaving name alone, when the result and
// its NUL would not fit in capacity bytes; true otherwise.
bool add_default_ext(char* name, std::size_t capacity, std::string_view ext, CharSet charset);

// Compares the extension of name with ext byte for byte as unsigned bytes,
// the ends taking part (so ".DA" and ".DATA" differ from ".DAT"): 0 when
// equal, -1 when the name's extension is the smaller at the first difference,
// +1 when it is the larger. Case-sensitive.
int compare_ext(std::string_view name, std::string_view ext, CharSet charset);

// Upper-cases the ASCII letters a-z of the NUL-terminated name in place.
// Bytes inside a multi-byte character are left alone: the second byte of a
// Shift JIS character may fall in 0x61-0x7A, and changing it would name a
// different file.
void upper_name(char* name, CharSet charset);
