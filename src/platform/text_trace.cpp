/*
 * Lines are built in place at at_: word starts one with clock and name, the hex helpers append
 * arguments, end closes it. Only word checks for room, so it must come first.
 */
#include "platform/text_trace.h"

#include <cstring>

namespace {
constexpr char HEX[] = "0123456789abcdef";
}

TextTrace::TextTrace(std::FILE* file) : file_(file), at_(buffer_) {}
TextTrace::TextTrace(std::string* text) : text_(text), at_(buffer_) {}
TextTrace::~TextTrace() { flush(); }

void TextTrace::word(std::uint64_t clock, const char* name, std::size_t length) {
  // Reserves the whole line, as later appends are unchecked; the longest takes 20 + 18 + 1 = 39
  // bytes of the 48.
  if (static_cast<std::size_t>(buffer_ + BUFFER_SIZE - at_) < LONGEST_LINE) flush();
  char digits[20];
  char* d = digits + sizeof digits;
  // Fills from the end, lowest digit first; testing after the body gives clock 0 its one digit.
  do {
    *--d = static_cast<char>('0' + clock % 10);
    clock /= 10;
  } while (clock);
  const std::size_t n = static_cast<std::size_t>(digits + sizeof digits - d);
  std::memcpy(at_, d, n);
  at_ += n;
  *at_++ = ' ';
  std::memcpy(at_, name, length);
  at_ += length;
}

void TextTrace::hex4(std::uint16_t v) {
  at_[0] = ' ';
  at_[1] = HEX[v >> 12];
  at_[2] = HEX[(v >> 8) & 15];
  at_[3] = HEX[(v >> 4) & 15];
  at_[4] = HEX[v & 15];
  at_ += 5;
}

void TextTrace::hex2(std::uint8_t v) {
  at_[0] = ' ';
  at_[1] = HEX[v >> 4];
  at_[2] = HEX[v & 15];
  at_ += 3;
}

void TextTrace::setvec(std::uint64_t clock, std::uint8_t vector, bool own) {
  word(clock, "setvec", 6);
  hex2(vector);
  if (own) {
    std::memcpy(at_, " own", 4);
    at_ += 4;
  } else {
    std::memcpy(at_, " program", 8);
    at_ += 8;
  }
  end();
}

void TextTrace::irq(std::uint64_t clock, int line) {
  word(clock, "irq", 3);
  at_[0] = ' ';
  at_[1] = static_cast<char>('0' + line);
  at_ += 2;
  end();
}

bool TextTrace::flush() {
  const std::size_t n = static_cast<std::size_t>(at_ - buffer_);
  // Emptied even if the write below fails: lines are then lost, but the buffer cannot overrun.
  at_ = buffer_;
  if (text_) {
    text_->append(buffer_, n);
  } else if (n && !failed_) {
    // Once set, failed_ stays set and stops further writes.
    if (std::fwrite(buffer_, 1, n, file_) != n || std::fflush(file_) != 0) failed_ = true;
  }
  return !failed_;
}
