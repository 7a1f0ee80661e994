/*
 * Formats trace lines directly in the writer's buffer: word() reserves room for the whole line,
 * the helpers after it append unchecked, and end() adds the newline and commits the line.
 */
#include "trace/text_trace.h"

#include <cstring>

namespace {
constexpr char HEX[] = "0123456789abcdef";
}

char* TextTrace::word(std::uint64_t clock, const char* name, std::size_t length) {
  char* at = RecordWriter::decimal(writer_.room(LONGEST_LINE), clock);
  *at++ = ' ';
  std::memcpy(at, name, length);
  return at + length;
}

char* TextTrace::hex4(char* at, std::uint16_t v) {
  at[0] = ' ';
  at[1] = HEX[v >> 12];
  at[2] = HEX[(v >> 8) & 15];
  at[3] = HEX[(v >> 4) & 15];
  at[4] = HEX[v & 15];
  return at + 5;
}

char* TextTrace::hex2(char* at, std::uint8_t v) {
  at[0] = ' ';
  at[1] = HEX[v >> 4];
  at[2] = HEX[v & 15];
  return at + 3;
}

void TextTrace::setvec(std::uint64_t clock, std::uint8_t vector, bool own) {
  char* at = hex2(word(clock, "setvec", 6), vector);
  const char* whose = own ? " own" : " program";
  // Counts the leading space but not the terminating null.
  const std::size_t n = own ? 4 : 8;
  std::memcpy(at, whose, n);
  end(at + n);
}

void TextTrace::irq(std::uint64_t clock, int line) {
  char* at = word(clock, "irq", 3);
  at[0] = ' ';
  // Writes a single digit, so line must be 0 to 9.
  at[1] = static_cast<char>('0' + line);
  end(at + 2);
}
