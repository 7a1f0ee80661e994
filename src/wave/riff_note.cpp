#include "wave/riff_note.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/error_line.h"
#include "platform/host.h"

namespace {

constexpr std::size_t HEAD_BYTES = 4096;

std::uint32_t le16(const unsigned char* p) { return p[0] | p[1] << 8; }
std::uint32_t le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// "22050 Hz, 1 channel, 16-bit" from a "fmt " chunk's body of size bytes,
// the fields that are there and make sense.
std::string format_fields(const unsigned char* body, std::size_t size) {
  std::string fields;
  auto add = [&](const std::string& field) { fields += (fields.empty() ? "" : ", ") + field; };
  if (size >= 8 && le32(body + 4) != 0) add(std::to_string(le32(body + 4)) + " Hz");
  if (size >= 4 && le16(body + 2) != 0)
    add(std::to_string(le16(body + 2)) + (le16(body + 2) == 1 ? " channel" : " channels"));
  if (size >= 16 && le16(body + 14) != 0) add(std::to_string(le16(body + 14)) + "-bit");
  return fields;
}

}  // namespace

void note_riff_header(const char* name, CharSet charset) {
  std::FILE* file = dos_open_read(name, charset);
  if (!file) return;
  unsigned char head[HEAD_BYTES];
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  if (got < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return;

  // The chunks after "WAVE": a four-letter id, a 32-bit size, the body
  // padded to an even length.
  std::string fields;
  for (std::size_t at = 12; at + 8 <= got;) {
    const std::uint32_t size = le32(head + at + 4);
    if (std::memcmp(head + at, "fmt ", 4) == 0) {
      const std::size_t available = got - (at + 8);
      fields = format_fields(head + at + 8, size < available ? size : available);
      break;
    }
    if (size > got) break;
    at += 8 + size + (size & 1);
  }
  std::string line = std::string("note: ") + name + " starts with a RIFF header";
  if (!fields.empty()) line += " (" + fields + ")";
  line += "; it is played as raw samples\n";
  put_error_line(line);
}
