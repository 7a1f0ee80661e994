// The .wav file the program writes: the bytes libsndfile writes for 16-bit
// PCM mono, a 44-byte canonical header (RIFF, a 16-byte "fmt " chunk of
// WAVE_FORMAT_PCM, then "data") and the samples, little-endian, as the
// synthesis made them (saturated to 16 bits already, as libsndfile's
// clipping would). Every host's .wav output writes this one header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t WAV_HEADER_SIZE = 44;
// The most bytes of samples the header's 32-bit lengths can count.
inline constexpr std::uint64_t WAV_DATA_LIMIT = 0xFFFFFFFFu - (WAV_HEADER_SIZE - 8);

// The header of a file of data_bytes of samples at rate samples a second;
// data_bytes 0 while the file is being written, as libsndfile leaves it.
std::array<std::uint8_t, WAV_HEADER_SIZE> wav_header(std::uint32_t rate, std::uint32_t data_bytes);
