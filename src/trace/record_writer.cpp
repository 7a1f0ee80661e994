/*
 * Splits text across the fixed buffer and empties it to the stream, remembering a failed write.
 */
#include "trace/record_writer.h"

#include <algorithm>

void RecordWriter::put(std::string_view text) {
  while (!text.empty()) {
    char* at = room(1);
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(buffer_ + BUFFER_SIZE - at));
    std::memcpy(at, text.data(), n);
    end(at + n);
    text.remove_prefix(n);
  }
}

void RecordWriter::write_out() {
  const std::size_t n = static_cast<std::size_t>(at_ - buffer_);
  // Reset even after a failure, so room() still has space.
  at_ = buffer_;
  if (n && !failed_ && !stream_.write(buffer_, n)) failed_ = true;
}
