// The system port: port C of the PC-9800's system 8255, a plain output
// register as the player uses it. Bit 3 (BUZ) = 0 connects counter 1 of the
// 8253 to the speaker; the other bits (RS-232C interrupt enables, memory
// check, shutdown flags) are kept as written and drive nothing here.
#pragma once

#include <cstdint>

class SystemPort {
 public:
  static constexpr std::uint8_t BEEP_OFF = 0x08;

  explicit SystemPort(std::uint8_t value) : value_(value) {}
  std::uint8_t read() const { return value_; }
  void write(std::uint8_t value) { value_ = value; }
  // Counter 1's OUT reaches the speaker.
  bool beep_connected() const { return !(value_ & BEEP_OFF); }

 private:
  std::uint8_t value_;
};
