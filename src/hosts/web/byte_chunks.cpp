/*
 * Grows a byte store block by block; append copies through extend, which hands out the free tail
 * of the last block.
 */
#include "hosts/web/byte_chunks.h"

#include <algorithm>
#include <cstring>

std::uint8_t* ByteChunks::extend(std::size_t size, std::size_t& count) {
  const std::size_t used = size_ % BLOCK_SIZE;
  if (used == 0 && size_ == blocks_.size() * BLOCK_SIZE) {
    // Not zeroed: every byte is written before the block is read.
    blocks_.push_back(std::unique_ptr<std::uint8_t[]>(new std::uint8_t[BLOCK_SIZE]));
  }
  // With 10 bytes left in the block and 25 asked for, count is 10; append then comes back for the
  // other 15.
  count = std::min(size, BLOCK_SIZE - used);
  size_ += count;
  return blocks_.back().get() + used;
}

void ByteChunks::append(const void* data, std::size_t size) {
  const auto* from = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    std::size_t n;
    std::memcpy(extend(size, n), from, n);
    from += n;
    size -= n;
  }
}

void ByteChunks::clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  size_ = 0;
}
