/*
 * Steps through file names one character at a time, so that upper-casing leaves multi-byte
 * characters alone. name_char_length picks the rule by charset, and upper_ascii advances by the
 * length it gives. Codeset names and suffixes are instead compared byte by byte through
 * ascii_upper, which does not consult the locale.
 */
#include "dos/char_set.h"

namespace {

bool is_shift_jis_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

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
  // index is below the size, so the subtraction cannot wrap. A sequence cut off by the end, such
  // as E3 81 alone, counts as single bytes.
  if (name.size() - index < length) return 1;
  const auto second = static_cast<unsigned char>(name[index + 1]);
  if (second < second_low || second > second_high) return 1;
  for (std::size_t k = 2; k < length; ++k) {
    if (!is_continuation(static_cast<unsigned char>(name[index + k]))) return 1;
  }
  return length;
}

}  // namespace

CharSet charset_for_codeset(const char* codeset) {
  if (!codeset) return CharSet::single_byte;
  // Case, '-' and '_' dropped, so that SHIFT_JIS, Shift-JIS and shiftjis
  // compare alike.
  std::string key;
  for (const char* p = codeset; *p; ++p) {
    if (*p != '-' && *p != '_') key += ascii_upper(*p);
  }
  // Whole keys are compared, so a codeset name with anything added after UTF-8 falls through to
  // single_byte.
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

void upper_ascii(char* name, std::size_t length, CharSet charset) {
  // The view shares the bytes being changed, but only those behind i have changed when the next
  // length is taken.
  const std::string_view view(name, length);
  for (std::size_t i = 0; i < length;) {
    const std::size_t n = name_char_length(view, i, charset);
    // The Shift JIS pair 83 61 gives n = 2 and is skipped, so its 0x61 does not become 0x41.
    if (n == 1) name[i] = ascii_upper(name[i]);
    i += n;
  }
}

void upper_ascii(std::string& name, CharSet charset) { upper_ascii(name.data(), name.size(), charset); }

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  // The size check above keeps this subtraction from wrapping; an empty suffix matches every text.
  const std::string_view end = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (ascii_upper(end[i]) != ascii_upper(suffix[i])) return false;
  }
  return true;
}
