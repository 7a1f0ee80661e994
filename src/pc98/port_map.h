// The machine's one port table: each host I/O port the player uses, and the
// chip register behind it, as the address lines the chip itself decodes
// (8253 A1 A0, 8259A A0). The devices see only their own registers; host
// port numbers (pc98.h) appear here and nowhere else in the machine.
//
//   port    device                register
//   0x00    master 8259A          A0 = 0: command (end of interrupt)
//   0x02    master 8259A          A0 = 1: interrupt mask (OCW1)
//   0x0A    slave 8259A           A0 = 1: interrupt mask
//   0x35    system 8255 port C    bit 3: the beeper's gate
//   0x40    printer 8255 port A   the data latch, the DAC
//   0x71    8253                  A1 A0 = 0: counter 0
//   0x3FDB  8253                  A1 A0 = 1: counter 1
//   0x77    8253                  A1 A0 = 3: control word
#pragma once

#include <cstdint>

#include "pc98/pc98.h"

enum class PortDevice : std::uint8_t { none, pic_master, pic_slave, system_port, printer_latch, pit };

struct PortRegister {
  PortDevice device;
  std::uint8_t offset;  // the chip's own address lines
};

// The chips' own register offsets.
inline constexpr std::uint8_t PIC_COMMAND = 0;   // A0 = 0
inline constexpr std::uint8_t PIC_MASK = 1;      // A0 = 1
inline constexpr std::uint8_t PIT_COUNTER0 = 0;  // A1 A0
inline constexpr std::uint8_t PIT_COUNTER1 = 1;
inline constexpr std::uint8_t PIT_CONTROL = 3;

// A switch rather than an array: the player names its ports as constants,
// and the compiler folds each access down to its register.
[[gnu::always_inline]] constexpr PortRegister decode_port(std::uint16_t port) {
  switch (port) {
    case PORT_PIC_MASTER_COMMAND: return {PortDevice::pic_master, PIC_COMMAND};
    case PORT_PIC_MASTER_MASK: return {PortDevice::pic_master, PIC_MASK};
    case PORT_PIC_SLAVE_MASK: return {PortDevice::pic_slave, PIC_MASK};
    case PORT_SYSTEM: return {PortDevice::system_port, 0};
    case PORT_PRINTER_DATA: return {PortDevice::printer_latch, 0};
    case PORT_PIT_COUNTER0: return {PortDevice::pit, PIT_COUNTER0};
    case PORT_PIT_COUNTER1: return {PortDevice::pit, PIT_COUNTER1};
    case PORT_PIT_CONTROL: return {PortDevice::pit, PIT_CONTROL};
    default: return {PortDevice::none, 0};
  }
}
