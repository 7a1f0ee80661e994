// What the command line asks for: the record the parser fills and the run
// sequence plays from.
#pragma once

#include <cstdint>

#include "wave/wave_name.h"

// The form of the samples in the wave file.
using WaveFormat = std::int16_t;
inline constexpr WaveFormat FORMAT_BY_EXTENSION = -1;  // not yet decided
inline constexpr WaveFormat FORMAT_LINEAR16 = 0;       // 16-bit linear, little-endian (.WAV)
inline constexpr WaveFormat FORMAT_OFFSET8 = 1;        // 8-bit offset binary (.DAT)

// Output port as the command line gives it: 0 beep speaker, 1 printer port
// (OUTPUT_BEEP, OUTPUT_PRINTER of play/play_wave.h), -1 an invalid -o value.
using OutputPort = std::int16_t;
inline constexpr OutputPort OUTPUT_INVALID = -1;

inline constexpr double FREQUENCY_DEFAULT = 22.05;  // kHz
inline constexpr double FREQUENCY_MIN = 1.0;
inline constexpr double FREQUENCY_MAX = 44.1;

struct PlayOptions {
  double frequency = FREQUENCY_DEFAULT;  // kHz
  OutputPort output = 0;
  WaveFormat format = FORMAT_BY_EXTENSION;
  char wave_name[WAVE_NAME_SIZE] = {};  // NUL-terminated; upper-cased once the parser is done
  // wave_name as typed, the default extension added: what a note shows of
  // a name that is not found.
  char typed_name[WAVE_NAME_SIZE] = {};
};
