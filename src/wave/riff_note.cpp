#include "wave/riff_note.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "dos/error_line.h"
#include "dos/host.h"
#include "wave/shell_word.h"
#include "wave/wave_name.h"

namespace {

constexpr std::size_t HEAD_BYTES = 4096;

std::uint32_t le16(const unsigned char* p) { return p[0] | p[1] << 8; }
std::uint32_t le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// What a "fmt " chunk says; 0 for a field it does not give.
struct Format {
  std::uint32_t rate = 0;
  std::uint32_t channels = 0;
  std::uint32_t bits = 0;
};

Format read_format(const unsigned char* body, std::size_t size) {
  Format f;
  if (size >= 8) f.rate = le32(body + 4);
  if (size >= 4) f.channels = le16(body + 2);
  if (size >= 16) f.bits = le16(body + 14);
  return f;
}

// "22050 Hz, 1 channel, 16-bit", the fields that are there and make sense.
std::string format_fields(const Format& f) {
  std::string fields;
  auto add = [&](const std::string& field) { fields += (fields.empty() ? "" : ", ") + field; };
  if (f.rate != 0) add(std::to_string(f.rate) + " Hz");
  if (f.channels != 0) add(std::to_string(f.channels) + (f.channels == 1 ? " channel" : " channels"));
  if (f.bits != 0) add(std::to_string(f.bits) + "-bit");
  return fields;
}

// rate in kHz as -f takes it: 22050 as 22.05, 8000 as 8.
std::string khz(std::uint32_t rate) {
  std::string text = std::to_string(rate / 1000);
  std::uint32_t rest = rate % 1000;
  if (rest == 0) return text;
  std::string digits = std::to_string(1000 + rest).substr(1);
  while (digits.back() == '0') digits.pop_back();
  return text + "." + digits;
}

// The rates -f plays, in Hz.
constexpr std::uint32_t RATE_LOWEST = 1000;
constexpr std::uint32_t RATE_HIGHEST = 44100;

// What the header's channels and sample size become when the file is read
// as mono samples of the form's size; empty when they play as recorded.
std::string what_is_heard(const Format& f, bool sixteen_bit) {
  const std::uint32_t form_bits = sixteen_bit ? 16 : 8;
  std::string heard;
  if (f.channels > 1)
    heard = "its " + std::to_string(f.channels) + " channels play one after the other as one, " +
            (f.channels == 2 ? std::string("twice") : std::to_string(f.channels) + " times") + " as long";
  if (f.bits != 0 && f.bits != form_bits) {
    if (!heard.empty()) heard += ", and ";
    heard += "its " + std::to_string(f.bits) + "-bit samples play as " + std::to_string(form_bits) + "-bit ones";
  }
  return heard;
}

// The sox line that turns name into a file of the form that plays as
// recorded at a rate -f takes, then the snrl line that plays it.
// The made file's name follows the case of the file's extension.
std::string sox_line(const std::string& name, const Format& f, bool sixteen_bit, CharSet charset) {
  const PathParts parts = split_path(name, charset);
  bool lower = false;
  for (char c : parts.extension) lower = lower || (c >= 'a' && c <= 'z');
  const std::string suffix = sixteen_bit ? "-raw.wav" : "-raw.dat";
  std::string made = name.substr(0, name.size() - parts.extension.size());
  for (char c : suffix) made += lower ? c : static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  made = shell_word(made);
  std::uint32_t rate = f.rate;
  std::string line = "sox " + shell_word(name);
  if (rate > RATE_HIGHEST || (rate != 0 && rate < RATE_LOWEST)) {
    rate = rate > RATE_HIGHEST ? RATE_HIGHEST : RATE_LOWEST;
    line += " -r " + std::to_string(rate);
  }
  line += sixteen_bit ? " -c 1 -b 16 -e signed-integer -L -t raw " : " -c 1 -b 8 -e unsigned-integer -t raw ";
  line += made + ", then snrl";
  if (rate != 0) line += " -f" + khz(rate);
  return line + " " + made;
}

}  // namespace

void note_riff_header(const char* opened, bool sixteen_bit, CharSet charset) {
  std::FILE* file = dos_open_read(opened, charset);
  if (!file) return;
  unsigned char head[HEAD_BYTES];
  const std::size_t got = std::fread(head, 1, sizeof head, file);
  std::fclose(file);
  if (got < 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return;

  // The chunks after "WAVE": a four-letter id, a 32-bit size, the body
  // padded to an even length.
  Format format;
  for (std::size_t at = 12; at + 8 <= got;) {
    const std::uint32_t size = le32(head + at + 4);
    if (std::memcmp(head + at, "fmt ", 4) == 0) {
      const std::size_t available = got - (at + 8);
      format = read_format(head + at + 8, size < available ? size : available);
      break;
    }
    if (size > got) break;
    at += 8 + size + (size & 1);
  }
  // The name as it is on disk, as a user types it.
  const std::string name = host().disk_name(opened, opened, charset).path;
  const std::string fields = format_fields(format);
  std::string line = "note: " + name + " starts with a RIFF header";
  if (!fields.empty()) line += " (" + fields + ")";
  line += "; it is played as raw samples\n";
  put_error_line(line);

  const std::string heard = what_is_heard(format, sixteen_bit);
  const bool rate_fits = format.rate >= RATE_LOWEST && format.rate <= RATE_HIGHEST;
  if (heard.empty() && rate_fits) {
    put_error_line("hint: -f" + khz(format.rate) + " plays it at the header's rate");
  } else if (!heard.empty() || format.rate != 0) {
    std::string why = heard.empty() ? "its rate is not one -f plays (1.0 to 44.1 kHz)" : heard;
    put_error_line("hint: " + why + "; to play it as recorded: " + sox_line(name, format, sixteen_bit, charset));
  }
}
