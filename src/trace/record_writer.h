// The buffered writer under both trace formats: records are formatted by
// hand into one large buffer, which goes out to a stream the host gives when
// it fills and at flush().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Where a trace's bytes go: the host's file, or memory.
class ByteStream {
 public:
  ByteStream() = default;
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;
  virtual ~ByteStream() = default;
  // Writes all size bytes of data; false when that failed (the stream keeps
  // the reason for its owner).
  virtual bool write(const char* data, std::size_t size) = 0;
};

class RecordWriter {
 public:
  static constexpr std::size_t BUFFER_SIZE = 1 << 16;
  // The longest decimal of a 64-bit value.
  static constexpr std::size_t DECIMAL_DIGITS = 20;

  explicit RecordWriter(ByteStream& stream) : stream_(stream), at_(buffer_) {}
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // Room for at least n bytes (n <= BUFFER_SIZE) at the pointer returned;
  // what is written there counts once end() is given the pointer past it.
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(buffer_ + BUFFER_SIZE - at_) < n) write_out();
    return at_;
  }
  void end(char* at) { at_ = at; }

  void put(std::string_view text);
  void put_char(char c) {
    char* at = room(1);
    *at = c;
    end(at + 1);
  }

  // v in decimal at at, which has room for DECIMAL_DIGITS; returns the end.
  static char* decimal(char* at, std::uint64_t v) {
    char digits[DECIMAL_DIGITS];
    char* d = digits + sizeof digits;
    do {
      *--d = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v);
    const std::size_t n = static_cast<std::size_t>(digits + sizeof digits - d);
    std::memcpy(at, d, n);
    return at + n;
  }

  // Writes out what is buffered. False when a write failed, now or before;
  // after a failure nothing more is written.
  bool flush() {
    write_out();
    return !failed_;
  }

 private:
  void write_out();

  ByteStream& stream_;
  bool failed_ = false;
  char* at_;
  char buffer_[BUFFER_SIZE];
};
