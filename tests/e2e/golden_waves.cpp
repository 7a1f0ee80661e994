#include "golden_waves.h"

#include <cstddef>
#include <cstdint>

namespace {

// Samples from a fixed generator: the extremes, then a triangle with a
// little noise on it, so that every pulse width and latch value turns up.
std::string samples(Wave wave) {
  const std::size_t count = wave == Wave::tiny ? 300 : wave == Wave::medium ? 5000 : 1048560;
  std::string s = {'\x00', '\xff', '\x80', '\x7f', '\x01', '\xfe'};
  std::uint32_t noise = 12345;
  for (std::size_t i = s.size(); i < count; ++i) {
    noise = noise * 1103515245u + 12345u;
    const int phase = static_cast<int>(i % 200);
    const int triangle = phase < 100 ? phase * 2 : (200 - phase) * 2;
    s += static_cast<char>((triangle + 28 + static_cast<int>((noise >> 16) % 9) - 4) & 0xFF);
  }
  return s;
}

}  // namespace

// 8-bit as the samples stand; 16-bit with the top bit of the high byte
// inverted and a low byte from the same generator.
std::string golden_wave_bytes(Wave wave, bool sixteen_bit) {
  const std::string s = samples(wave);
  if (!sixteen_bit) return s;
  std::string bytes;
  bytes.reserve(2 * s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    bytes += static_cast<char>((i * 37 + 11) & 0xFF);
    bytes += static_cast<char>(s[i] ^ 0x80);
  }
  return bytes;
}
