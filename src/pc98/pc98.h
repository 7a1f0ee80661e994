// PC-9800 hardware and MS-DOS interrupt services, as the player reaches them.
//
// This is the whole of what the player knows about its machine. On the host
// the operations drive an emulated PC-9800 (machine.h); a build for the real
// machine would implement them with IN/OUT, CLI/STI, INT 21h and HLT.
#pragma once

#include <cstdint>

// An interrupt handler. The processor enters it with interrupts disabled; it
// sends its own end of interrupt and returns. On the host it is a plain
// function that the machine calls when it delivers the interrupt.
using InterruptHandler = void (*)();

// I/O ports (8-bit accesses only).
inline constexpr std::uint16_t PORT_PIC_MASTER_COMMAND = 0x00;  // 8259A master: 0x20 = end of interrupt
inline constexpr std::uint16_t PORT_PIC_MASTER_MASK = 0x02;     // 8259A master: interrupt mask, bit 0 = IRQ 0
inline constexpr std::uint16_t PORT_PIC_SLAVE_MASK = 0x0A;      // 8259A slave: interrupt mask, bit 5 = IRQ 13
inline constexpr std::uint16_t PORT_SYSTEM = 0x35;              // 8255 port C: bit 3 = 0 connects the beeper
inline constexpr std::uint16_t PORT_PRINTER_DATA = 0x40;        // 8255 port A: printer data lines
inline constexpr std::uint16_t PORT_PIT_COUNTER0 = 0x71;        // 8253 counter 0: IRQ 0 timer
inline constexpr std::uint16_t PORT_PIT_CONTROL = 0x77;         // 8253 control word
inline constexpr std::uint16_t PORT_PIT_COUNTER1 = 0x3FDB;      // 8253 counter 1: beeper

inline constexpr std::uint8_t VECTOR_TIMER = 0x08;         // IRQ 0
inline constexpr std::uint8_t PIC_EOI = 0x20;              // non-specific end of interrupt
inline constexpr std::uint16_t BIOS_SYSTEM_FLAGS = 0x0501;  // bit 7 set: 8253 clocked at 1.9968 MHz

// One 8-bit input from an I/O port.
std::uint8_t port_read(std::uint16_t port);
// One 8-bit output to an I/O port. Writes take effect in program order.
void port_write(std::uint16_t port, std::uint8_t value);

// CLI and STI: clear and set the processor's interrupt flag.
void disable_interrupts();
void enable_interrupts();

// INT 21h function 35h: the handler currently installed on a vector.
InterruptHandler get_vector(std::uint8_t number);
// INT 21h function 25h: install a handler on a vector.
void set_vector(std::uint8_t number, InterruptHandler handler);

// A byte of the BIOS work area in segment 0.
std::uint8_t bios_byte(std::uint16_t offset);

// HLT: the processor sleeps until an interrupt is delivered, runs its handler
// and returns. Called with interrupts enabled. On the host, time passes only
// here; a halt that no interrupt can ever end is reported and ends the
// program with status 1.
void wait_for_interrupt();
