// Samples into a WAV file in memory: the bytes libsndfile writes for the
// CLI's SNRL_AUDIO=OUT.wav, 16-bit PCM mono at the sink's rate.
//
// The file is the 44-byte canonical header (RIFF, a 16-byte "fmt " chunk of
// WAVE_FORMAT_PCM, then "data") and the samples, little-endian, as the
// synthesis made them: it has saturated them to 16 bits already, as
// libsndfile's clipping would. The header's two lengths are written at
// finish(); the bytes are complete only then.
#pragma once

#include <cstdint>

#include "sound/sink.h"
#include "web/byte_chunks.h"

class WavSink final : public Sink {
 public:
  // Writes into file, which must outlive the sink and starts empty.
  WavSink(ByteChunks& file, std::uint32_t rate);

  std::uint32_t rate() const override { return rate_; }
  // false past the 4 GiB a RIFF file's lengths can count.
  bool write(std::span<const std::int16_t> samples, std::string& error) override;
  bool finish(std::string& error) override;
  // Empties the file.
  void abandon() override;

  static constexpr std::size_t HEADER_SIZE = 44;

 private:
  ByteChunks& file_;
  const std::uint32_t rate_;
  bool ended_ = false;
};
