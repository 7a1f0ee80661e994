// The character set that file names are written in, as MS-DOS knows it.
//
// MS-DOS keeps a table of double-byte lead bytes for the country it runs in
// and every name-scanning service honours it; a host takes that knowledge
// from its own locale. The player's name operations (wave/wave_name.h) and
// the host's file opening step through names with the same rule.
#pragma once

#include <cstddef>
#include <string>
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

// The ASCII letters a-z of name upper-cased in place. Bytes inside a
// multi-byte character are left alone: the second byte of a Shift JIS
// character may fall in 0x61-0x7A, and changing it would name another file.
void upper_ascii(std::string& name, CharSet charset);
void upper_ascii(char* name, std::size_t length, CharSet charset);

// Whether text ends in suffix, ASCII letters in any case (OUT.WAV is a .wav
// file). Every byte is compared as a byte otherwise.
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix);
