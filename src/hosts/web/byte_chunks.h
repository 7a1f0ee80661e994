// Bytes kept in memory as they are made, in blocks that never move: an
// output that grows to hundreds of megabytes (the WAV file of a long render,
// a dump) is never copied to grow, so it takes its own size and at most one
// block more, and the page copies it out block by block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "trace/record_writer.h"

class ByteChunks {
 public:
  static constexpr std::size_t BLOCK_SIZE = std::size_t{1} << 20;

  // Appends size bytes of data. Throws std::bad_alloc without memory, with
  // what was there kept.
  void append(const void* data, std::size_t size);
  // Appends between 1 and size bytes, as many as the last block has room
  // for (a new block when it has none), for the caller to write at the
  // pointer returned before anything else is appended; count says how
  // many. Throws as append does.
  std::uint8_t* extend(std::size_t size, std::size_t& count);
  // The byte at offset (< size()), to be rewritten in place.
  std::uint8_t& operator[](std::size_t offset) { return blocks_[offset / BLOCK_SIZE][offset % BLOCK_SIZE]; }
  std::size_t size() const { return size_; }

  // The blocks in order: every block but the last holds BLOCK_SIZE bytes.
  std::size_t blocks() const { return blocks_.size(); }
  const std::uint8_t* block(std::size_t index) const { return blocks_[index].get(); }
  std::size_t block_size(std::size_t index) const {
    return index + 1 < blocks_.size() ? BLOCK_SIZE : size_ - index * BLOCK_SIZE;
  }

  // Frees every block.
  void clear();

 private:
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::size_t size_ = 0;
};

// A trace's stream into memory.
class ChunkStream final : public ByteStream {
 public:
  bool write(const char* data, std::size_t size) override {
    bytes.append(data, size);
    return true;
  }
  ByteChunks bytes;
};
