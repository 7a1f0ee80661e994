#include "play/play_wave.h"

#include "pc98/pc98.h"
#include "play/handlers.h"
#include "play/play_state.h"
#include "play/sample_clock.h"

namespace {
// 8253 control words: counter, low byte then high byte, mode, binary.
constexpr std::uint8_t PIT_COUNTER0_SQUARE = 0x36;  // counter 0, mode 3: the sample clock
constexpr std::uint8_t PIT_COUNTER1_ONESHOT = 0x70;  // counter 1, mode 0: one pulse per sample
constexpr std::uint8_t PIT_COUNTER1_SQUARE = 0x76;   // counter 1, mode 3: the beep tone

constexpr std::uint8_t MASK_IRQ0 = 0x01;    // master
constexpr std::uint8_t MASK_IRQ13 = 0x20;   // slave line 5
constexpr std::uint8_t SYSTEM_BEEP_OFF = 0x08;

void write_count(std::uint16_t port, std::uint16_t count) {
  port_write(port, static_cast<std::uint8_t>(count & 0xFF));
  port_write(port, static_cast<std::uint8_t>(count >> 8));
}

void mask_irq0() {
  disable_interrupts();
  port_write(PORT_PIC_MASTER_MASK, port_read(PORT_PIC_MASTER_MASK) | MASK_IRQ0);
  enable_interrupts();
}

void unmask_irq0() {
  disable_interrupts();
  port_write(PORT_PIC_MASTER_MASK, port_read(PORT_PIC_MASTER_MASK) & ~MASK_IRQ0 & 0xFF);
  enable_interrupts();
}
}  // namespace

void play_wave(SampleBuffer samples, std::int32_t length, double frequency, std::int16_t output) {
  const bool printer = output == OUTPUT_PRINTER;

  // 1-4: with IRQ 0 held off, start the sample clock and fill the state.
  mask_irq0();
  play_state.period = period_for(frequency, timer_clock_khz(bios_byte(BIOS_SYSTEM_FLAGS)));
  port_write(PORT_PIT_CONTROL, PIT_COUNTER0_SQUARE);
  write_count(PORT_PIT_COUNTER0, play_state.period);
  play_state.active = 1;
  play_state.position = 0;
  play_state.length = length;
  play_state.samples = samples;

  // 5-6: take over the timer vector; for the beeper, make counter 1 a
  // one-shot and connect it to the speaker.
  const InterruptHandler saved = get_vector(VECTOR_TIMER);
  if (printer) {
    set_vector(VECTOR_TIMER, printer_handler);
  } else {
    set_vector(VECTOR_TIMER, beep_handler);
    port_write(PORT_PIT_CONTROL, PIT_COUNTER1_ONESHOT);
    port_write(PORT_SYSTEM, port_read(PORT_SYSTEM) & ~SYSTEM_BEEP_OFF & 0xFF);
  }

  // 7: open IRQ 0, keep the master mask as it now stands, silence IRQ 13.
  disable_interrupts();
  port_write(PORT_PIC_MASTER_MASK, port_read(PORT_PIC_MASTER_MASK) & ~MASK_IRQ0 & 0xFF);
  const std::uint8_t master = port_read(PORT_PIC_MASTER_MASK);
  port_write(PORT_PIC_MASTER_MASK, master);
  const std::uint8_t slave = port_read(PORT_PIC_SLAVE_MASK);
  port_write(PORT_PIC_SLAVE_MASK, slave | MASK_IRQ13);
  enable_interrupts();

  // 8: the handler does all the work; sleep between its interrupts.
  while (play_state.active != 0) wait_for_interrupt();

  // 9-10: masks back, IRQ 0 held off while the vector goes back.
  disable_interrupts();
  port_write(PORT_PIC_MASTER_MASK, master);
  port_write(PORT_PIC_SLAVE_MASK, slave);
  port_write(PORT_PIC_MASTER_MASK, port_read(PORT_PIC_MASTER_MASK) | MASK_IRQ0);
  enable_interrupts();
  set_vector(VECTOR_TIMER, saved);

  // 11: speaker off, counter 1 back to the machine's beep tone.
  if (!printer) {
    port_write(PORT_SYSTEM, port_read(PORT_SYSTEM) | SYSTEM_BEEP_OFF);
    port_write(PORT_PIT_CONTROL, PIT_COUNTER1_SQUARE);
    play_state.period = beep_restore_count(bios_byte(BIOS_SYSTEM_FLAGS));
    write_count(PORT_PIT_COUNTER1, play_state.period);
  }

  // 12
  unmask_irq0();
}
