// The printer data port: port A of the printer 8255, latched onto the eight
// data lines, where the player's converter turns it into the DAC level
// (latch - 128) / 256. It is write-only as the player uses it. It starts at
// 0x80, the converter's zero level, so that a wave that starts at silence
// starts silent instead of with a half-scale step from 0x00.
#pragma once

#include <cstdint>

class PrinterLatch {
 public:
  std::uint8_t value() const { return value_; }
  // Stores the byte; true when the lines changed.
  bool write(std::uint8_t value) {
    if (value == value_) return false;
    value_ = value;
    return true;
  }

 private:
  std::uint8_t value_ = 0x80;
};
