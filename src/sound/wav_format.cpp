/*
 * Lays out the header front to back through one moving pointer: each helper stores a field and
 * steps past it, so the order of the calls is the file layout.
 */
#include "sound/wav_format.h"

#include <cstring>

std::array<std::uint8_t, WAV_HEADER_SIZE> wav_header(std::uint32_t rate, std::uint32_t data_bytes) {
  constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
  constexpr std::uint16_t CHANNELS = 1;
  constexpr std::uint16_t BITS = 16;
  constexpr std::uint16_t BLOCK_ALIGN = CHANNELS * BITS / 8;
  std::array<std::uint8_t, WAV_HEADER_SIZE> h{};
  std::uint8_t* p = h.data();
  auto tag = [&p](const char* four) {
    std::memcpy(p, four, 4);
    p += 4;
  };
  // Low byte first whatever the host's own order: 22050 (0x5622) in 4 bytes becomes 22 56 00 00.
  auto number = [&p](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) *p++ = static_cast<std::uint8_t>(value >> (8 * i));
  };
  tag("RIFF");
  // Holds 1036 for data_bytes 1000; above WAV_DATA_LIMIT the 32-bit sum would wrap.
  number(static_cast<std::uint32_t>(WAV_HEADER_SIZE - 8) + data_bytes, 4);  // the file after these 8 bytes
  tag("WAVE");
  tag("fmt ");
  number(16, 4);  // the chunk's length
  number(WAVE_FORMAT_PCM, 2);
  number(CHANNELS, 2);
  number(rate, 4);
  number(rate * BLOCK_ALIGN, 4);  // bytes a second
  number(BLOCK_ALIGN, 2);
  number(BITS, 2);
  tag("data");
  number(data_bytes, 4);
  return h;
}
