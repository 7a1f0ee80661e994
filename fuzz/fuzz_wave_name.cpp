// The four name operations on random bytes, in every character set.
//
// Input: a name, a NUL, one byte of spare room for add_default_ext, then a
// second name (up to the next NUL). Checked: the character stepping never
// runs past the end, never swallows a NUL and in UTF-8 takes only well-formed
// sequences; split_path's parts lie in order inside the name and make it up
// whole, each part as its contract says; add_default_ext appends ".DAT"
// exactly when there is no extension and it fits, writing nothing outside
// its buffer (allocated to the byte, so AddressSanitizer sees a stray write);
// compare_ext agrees with an unsigned comparison of the two extensions, is
// antisymmetric and 0 only for equal extensions; upper_name changes only
// single-byte a-z, all of them, and a second pass changes nothing.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "wave/wave_name.h"

namespace {

constexpr CharSet CHARSETS[] = {CharSet::single_byte, CharSet::shift_jis, CharSet::utf8};

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// A multi-byte UTF-8 character decoded the long way round: it must be the
// shortest form of a scalar value.
bool well_formed_utf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::uint32_t value = 0;
  std::uint32_t smallest = 0;
  if (bytes.size() == 2 && (lead & 0xE0) == 0xC0) {
    value = lead & 0x1F;
    smallest = 0x80;
  } else if (bytes.size() == 3 && (lead & 0xF0) == 0xE0) {
    value = lead & 0x0F;
    smallest = 0x800;
  } else if (bytes.size() == 4 && (lead & 0xF8) == 0xF0) {
    value = lead & 0x07;
    smallest = 0x10000;
  } else {
    return false;
  }
  for (std::size_t k = 1; k < bytes.size(); ++k) {
    const auto b = static_cast<unsigned char>(bytes[k]);
    if (!is_continuation(b)) return false;
    value = (value << 6) | (b & 0x3F);
  }
  return value >= smallest && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
}

// The start of every character of name[from ..], as name_char_length steps,
// with the stepping itself checked.
std::vector<std::size_t> character_starts(std::string_view name, std::size_t from, CharSet charset) {
  std::vector<std::size_t> starts;
  for (std::size_t i = from; i < name.size();) {
    const std::size_t n = name_char_length(name, i, charset);
    FUZZ_CHECK(n >= 1 && n <= name.size() - i);
    if (n > 1) {
      const std::string_view character = name.substr(i, n);
      FUZZ_CHECK(character.find('\0') == std::string_view::npos);
      if (charset == CharSet::single_byte) FUZZ_CHECK(false);
      if (charset == CharSet::shift_jis) {
        const auto lead = static_cast<unsigned char>(name[i]);
        FUZZ_CHECK(n == 2 && ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)));
      }
      if (charset == CharSet::utf8) FUZZ_CHECK(well_formed_utf8(character));
    }
    starts.push_back(i);
    i += n;
  }
  return starts;
}

// Whether a single-byte character c starts at one of starts within [begin, end).
bool has_character(std::string_view name, const std::vector<std::size_t>& starts, std::size_t begin,
                   std::size_t end, CharSet charset, bool (*is_it)(char)) {
  for (const std::size_t i : starts) {
    if (i >= begin && i < end && name_char_length(name, i, charset) == 1 && is_it(name[i])) return true;
  }
  return false;
}

bool is_dot(char c) { return c == '.'; }

// Where part lies in path, checked to be a view of it; an empty part may
// carry any pointer, so only its length counts.
std::size_t offset_of(std::string_view part, std::string_view path, std::size_t expected) {
  if (part.empty()) return expected;
  FUZZ_CHECK(part.data() >= path.data() && part.data() + part.size() <= path.data() + path.size());
  return static_cast<std::size_t>(part.data() - path.data());
}

void check_split(std::string_view path, CharSet charset) {
  const PathParts parts = split_path(path, charset);
  // In order, back to back, and the whole name.
  std::size_t at = 0;
  for (const std::string_view part : {parts.drive, parts.directory, parts.base, parts.extension}) {
    FUZZ_CHECK(offset_of(part, path, at) == at);
    at += part.size();
  }
  FUZZ_CHECK(at == path.size());

  const bool drive_expected = path.size() >= 2 && path[0] != '\0' && path[1] == ':';
  FUZZ_CHECK(parts.drive.size() == (drive_expected ? 2u : 0u));

  const std::size_t start = parts.drive.size();
  const std::size_t final_start = start + parts.directory.size();
  const std::size_t dot = final_start + parts.base.size();
  const std::vector<std::size_t> starts = character_starts(path, start, charset);
  auto is_start = [&](std::size_t i) {
    for (const std::size_t s : starts) {
      if (s == i) return true;
    }
    return false;
  };
  // The directory ends in a separator that is a character of its own; none
  // follows it.
  if (!parts.directory.empty()) {
    FUZZ_CHECK(is_start(final_start - 1) && is_separator(path[final_start - 1]));
    FUZZ_CHECK(name_char_length(path, final_start - 1, charset) == 1);
  }
  FUZZ_CHECK(!has_character(path, starts, final_start, path.size(), charset, is_separator));
  // The extension starts at the last dot of the final component; without an
  // extension there is no dot there at all.
  if (!parts.extension.empty()) {
    FUZZ_CHECK(is_start(dot) && path[dot] == '.' && name_char_length(path, dot, charset) == 1);
    FUZZ_CHECK(!has_character(path, starts, dot + 1, path.size(), charset, is_dot));
  } else {
    FUZZ_CHECK(!has_character(path, starts, final_start, path.size(), charset, is_dot));
  }
}

void check_add_default_ext(std::string_view name, std::size_t spare, CharSet charset) {
  // Exactly the name, its NUL and the spare room; guard bytes would hide an
  // overrun from AddressSanitizer, so there are none.
  const std::size_t capacity = name.size() + 1 + spare;
  const std::unique_ptr<char[]> buffer(new char[capacity]);
  std::memcpy(buffer.get(), name.data(), name.size());
  std::memset(buffer.get() + name.size(), 0, capacity - name.size());

  const bool had_extension = !split_path(name, charset).extension.empty();
  const bool fits = name.size() + 4 + 1 <= capacity;
  const bool ok = add_default_ext(buffer.get(), capacity, ".DAT", charset);
  const std::string_view after(buffer.get());
  if (had_extension) {
    FUZZ_CHECK(ok && after == name);
  } else if (!fits) {
    FUZZ_CHECK(!ok && after == name);
  } else {
    FUZZ_CHECK(ok && after.size() == name.size() + 4 && after.substr(0, name.size()) == name &&
               after.substr(name.size()) == ".DAT");
    // The new dot is a character of its own unless a Shift JIS lead byte at
    // the end of the name takes it as its second byte; then the name still
    // has no extension and the front end reports an unknown extension.
    const std::string_view extension = split_path(after, charset).extension;
    bool lead_at_end = false;
    if (charset == CharSet::shift_jis && !name.empty()) {
      const std::size_t last = name.size() - 1;
      const std::size_t from = split_path(after, charset).drive.size();
      for (const std::size_t i : character_starts(after, from, charset)) {
        if (i == last && name_char_length(after, i, charset) == 2) lead_at_end = true;
      }
    }
    if (!lead_at_end) FUZZ_CHECK(extension == ".DAT");
  }
}

int sign(int v) { return (v > 0) - (v < 0); }

void check_compare_ext(std::string_view a, std::string_view b, CharSet charset) {
  const std::string_view ext_a = split_path(a, charset).extension;
  const std::string_view ext_b = split_path(b, charset).extension;
  const int a_to_b = compare_ext(a, ext_b, charset);
  const int b_to_a = compare_ext(b, ext_a, charset);
  FUZZ_CHECK(a_to_b >= -1 && a_to_b <= 1);
  FUZZ_CHECK(a_to_b == -b_to_a);
  FUZZ_CHECK((a_to_b == 0) == (ext_a == ext_b));
  // char_traits<char> compares as unsigned char, as compare_ext must.
  FUZZ_CHECK(a_to_b == sign(ext_a.compare(ext_b)));
  FUZZ_CHECK(compare_ext(a, ext_a, charset) == 0);
}

void check_upper_name(std::string_view name, CharSet charset) {
  std::string upper(name);
  upper_name(upper.data(), charset);
  FUZZ_CHECK(upper.size() == name.size());
  const std::vector<std::size_t> starts = character_starts(name, 0, charset);
  std::vector<bool> single_letter(name.size(), false);
  for (const std::size_t i : starts) {
    if (name_char_length(name, i, charset) == 1 && name[i] >= 'a' && name[i] <= 'z') single_letter[i] = true;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    FUZZ_CHECK(upper[i] == (single_letter[i] ? name[i] - 'a' + 'A' : name[i]));
  }
  std::string again = upper;
  upper_name(again.data(), charset);
  FUZZ_CHECK(again == upper);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view name = input.substr(0, nul);
  std::size_t spare = 0;
  std::string_view other;
  if (nul != std::string_view::npos && nul + 1 < size) {
    spare = data[nul + 1] % 8;
    other = input.substr(nul + 2);
    other = other.substr(0, other.find('\0'));
  }

  for (const CharSet charset : CHARSETS) {
    check_split(input, charset);  // NUL bytes and all: the parts must still cover it
    check_split(name, charset);
    check_add_default_ext(name, spare, charset);
    check_compare_ext(name, other, charset);
    check_upper_name(name, charset);
  }
  return 0;
}
