/*
 * Builds a WAV file in memory: a provisional header first, then samples written directly into the
 * blocks, and at the end the header again with the real data length.
 */
#include "hosts/web/wav_sink.h"

#include <cstddef>

#include "sound/wav_format.h"

namespace {

// Low byte first, whatever the machine's own order: 0x1234 is stored as 34 12.
std::uint8_t* put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
  return at + 2;
}

// The header's lengths go in at finish(); a sample never straddles two
// blocks, as the header and the blocks are of even sizes.
static_assert(WAV_HEADER_SIZE % 2 == 0 && ByteChunks::BLOCK_SIZE % 2 == 0);

}  // namespace

WavSink::WavSink(ByteChunks& file, std::uint32_t rate) : file_(file), rate_(rate) {
  const auto header = wav_header(rate, 0);
  file_.append(header.data(), header.size());
}

bool WavSink::write(std::span<const std::int16_t> samples, std::string& error) {
  // Checked before anything is added, counting the sample bytes without the header.
  if (file_.size() - WAV_HEADER_SIZE + 2 * samples.size() > WAV_DATA_LIMIT) {
    error = "error: the render is longer than a WAV file can hold\n";
    abandon();
    return false;
  }
  // Straight into the file's blocks.
  while (!samples.empty()) {
    std::size_t bytes;
    std::uint8_t* at = file_.extend(2 * samples.size(), bytes);
    // With 4 bytes left in a block, 3 samples get 4 bytes, so n is 2 and the third opens the next
    // block.
    const std::size_t n = bytes / 2;
    for (std::size_t i = 0; i < n; ++i) at = put16(at, static_cast<std::uint16_t>(samples[i]));
    samples = samples.subspan(n);
  }
  return true;
}

bool WavSink::finish(std::string& error) {
  if (ended_) {
    error = "error: the WAV file was abandoned\n";
    return false;
  }
  ended_ = true;
  const auto header = wav_header(rate_, static_cast<std::uint32_t>(file_.size() - WAV_HEADER_SIZE));
  for (std::size_t i = 0; i < header.size(); ++i) file_[i] = header[i];
  return true;
}

void WavSink::abandon() {
  // Makes finish refuse, since the emptied file has no header to rewrite.
  ended_ = true;
  file_.clear();
}
