// Samples into a WAV file in memory: the bytes the CLI writes for
// SNRL_AUDIO=OUT.wav (sound/wav_format.h), 16-bit PCM mono at the sink's
// rate. The header's two lengths are written at finish(); the bytes are
// complete only then.
#pragma once

#include <cstdint>

#include "sound/sink.h"
#include "hosts/web/byte_chunks.h"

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

 private:
  ByteChunks& file_;
  const std::uint32_t rate_;
  bool ended_ = false;
};
