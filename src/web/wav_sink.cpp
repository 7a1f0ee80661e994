/*
 * Builds a WAV file in a ByteChunks store: the constructor appends a header with zero lengths,
 * write() appends samples low byte first, and finish() fills in both lengths from the store's
 * size. That size is the only count of the samples, so nothing else may append to the store. After
 * abandon() the store is empty and finish() reports an error.
 */
#include "web/wav_sink.h"

#include <cstddef>

namespace {

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
constexpr std::uint16_t CHANNELS = 1;
constexpr std::uint16_t BITS = 16;
constexpr std::uint16_t BLOCK_ALIGN = CHANNELS * BITS / 8;
static_assert(WavSink::HEADER_SIZE % 2 == 0 && ByteChunks::BLOCK_SIZE % 2 == 0);
// The RIFF length counts the file after its first 8 bytes.
constexpr std::uint64_t RIFF_LIMIT = 0xFFFFFFFFu - (WavSink::HEADER_SIZE - 8);

std::uint8_t* put16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
  return at + 2;
}

std::uint8_t* put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return at + 4;
}

// The array type admits only four-letter literals; their NUL is not written.
std::uint8_t* put_tag(std::uint8_t* at, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(tag[i]);
  return at + 4;
}

}  // namespace

WavSink::WavSink(ByteChunks& file, std::uint32_t rate) : file_(file), rate_(rate) {
  // The lengths stay 0 until finish(), as in a file still being written.
  std::uint8_t header[HEADER_SIZE];
  std::uint8_t* at = put_tag(header, "RIFF");
  at = put32(at, 0);
  at = put_tag(at, "WAVE");
  at = put_tag(at, "fmt ");
  at = put32(at, 16);
  at = put16(at, WAVE_FORMAT_PCM);
  at = put16(at, CHANNELS);
  at = put32(at, rate);
  at = put32(at, rate * BLOCK_ALIGN);
  at = put16(at, BLOCK_ALIGN);
  at = put16(at, BITS);
  at = put_tag(at, "data");
  put32(at, 0);
  file_.append(header, sizeof header);
}

bool WavSink::write(std::span<const std::int16_t> samples, std::string& error) {
  // Checked before any sample of this call goes in. Going over the limit drops the whole file, not
  // just this call's samples.
  if (file_.size() - HEADER_SIZE + 2 * samples.size() > RIFF_LIMIT) {
    error = "error: the render is longer than a WAV file can hold\n";
    abandon();
    return false;
  }
  // Straight into the file's blocks: a sample never straddles two, as the
  // header and the blocks are of even sizes.
  while (!samples.empty()) {
    std::size_t bytes;
    // extend() may give fewer bytes than asked for; the loop then comes back for the remaining
    // samples.
    std::uint8_t* at = file_.extend(2 * samples.size(), bytes);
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
  // 1000 samples give 2000 here and a RIFF length of 2036, stored at offsets 40 and 4.
  const auto data = static_cast<std::uint32_t>(file_.size() - HEADER_SIZE);
  std::uint8_t length[4];
  put32(length, data + (HEADER_SIZE - 8));
  for (std::size_t i = 0; i < 4; ++i) file_[4 + i] = length[i];
  put32(length, data);
  for (std::size_t i = 0; i < 4; ++i) file_[HEADER_SIZE - 4 + i] = length[i];
  return true;
}

void WavSink::abandon() {
  ended_ = true;
  file_.clear();
}
