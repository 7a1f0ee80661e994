// Opening a file by its MS-DOS name on the host, and the character set that
// file names are written in.
//
// MS-DOS keeps a table of double-byte lead bytes for the country it runs in
// and every name-scanning service honours it; on the host that knowledge comes
// from the locale's codeset. The player's own name operations (wave/wave_name.h)
// and the file opening below step through names with the same rule.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

// How the bytes of a name form characters.
enum class CharSet {
  single_byte,  // every byte is a character
  shift_jis,    // 0x81-0x9F and 0xE0-0xFC lead a two-byte character
  utf8,         // a well-formed UTF-8 sequence is one character
};

// The character set for a codeset name as nl_langinfo(CODESET) gives it:
// SHIFT_JIS, SJIS, CP932, WINDOWS-31J and their spellings (case, '-' and '_'
// ignored) give shift_jis; UTF-8 and UTF8 give utf8; anything else, including
// an empty or null name, gives single_byte.
CharSet charset_for_codeset(const char* codeset);

// The length in bytes (at least 1) of the character that starts at
// name[index], index < name.size(). Never reaches past the end of the view and
// never takes a NUL byte into a character: a Shift JIS lead byte at the end or
// before a NUL is one character by itself, and in UTF-8 any byte that does not
// start a complete well-formed sequence (stray continuation, overlong form,
// surrogate, value above U+10FFFF, cut-off sequence) is one character alone.
std::size_t name_char_length(std::string_view name, std::size_t index, CharSet charset);

// Opens name for reading in binary mode as DOS would find it: `\` and `/`
// both separate components (never a byte inside a double-byte character), and
// a component that does not exist as spelled matches a directory entry that
// differs from it only in the case of ASCII letters; when several entries
// match, the first in byte order wins. Relative names start at the working
// directory, a leading separator at the root. A name with a drive ("A:...")
// is not found. Only a regular file is opened: a directory, a device or a
// FIFO is refused, and opening never blocks. Returns null on failure.
std::FILE* dos_open_read(const char* name, CharSet charset);

// Whether host_path, spelled as the host spells it, is a file that
// dos_open_read has opened during this run (the same file by device and
// inode, under whatever name). The machine writes nothing over such a file.
bool dos_file_was_read(const char* host_path);
