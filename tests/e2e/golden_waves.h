// The waves the golden renders play, from a fixed generator, for every test
// that renders the same settings.
#pragma once

#include <string>

enum class Wave { tiny, medium, largest };  // 300, 5000 and 1048560 samples

// The bytes of the wave file that loads as the wave's samples: a .dat
// (8-bit) or, with sixteen_bit, a .wav (16-bit).
std::string golden_wave_bytes(Wave wave, bool sixteen_bit);
