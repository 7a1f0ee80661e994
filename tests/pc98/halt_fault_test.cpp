// Halts that no interrupt can ever end: each is reported to the caller as a
// fault, never a hang, and the sound is left for the host to abandon.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pc98/machine.h"
#include "pc98/pc98_machine.h"
#include "fault_check.h"
#include "recording_sink.h"

namespace {

void no_eoi_handler() {}

void start_counter0(Machine& m, std::uint8_t control, std::uint16_t count) {
  m.port_write(PORT_PIT_CONTROL, control);
  m.port_write(PORT_PIT_COUNTER0, static_cast<std::uint8_t>(count & 0xFF));
  m.port_write(PORT_PIT_COUNTER0, static_cast<std::uint8_t>(count >> 8));
}

// The sample clock running (mode 3, 100 clocks) and IRQ 0 open.
void start_timer(Machine& m) {
  start_counter0(m, 0x36, 100);
  m.port_write(PORT_PIC_MASTER_MASK, 0xBE);
}

// The same, and two interrupts taken the usual way.
void after_two_interrupts(Machine& m) {
  start_timer(m);
  m.halt();
  m.halt();
}

struct Fault {
  const char* name;
  void (*set_up)(Machine&);
  const char* why;
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

const Fault faults[] = {
    {"InterruptsDisabled",
     [](Machine& m) {
       start_timer(m);
       m.disable_interrupts();
     },
     "with interrupts disabled"},
    {"Irq0Masked", [](Machine& m) { start_counter0(m, 0x36, 100); }, "with IRQ 0 masked at the 8259A"},
    {"Irq0InService",
     [](Machine& m) {
       start_timer(m);
       m.set_vector(VECTOR_TIMER, no_eoi_handler);
       m.halt();  // delivered; the handler sends no end of interrupt
     },
     "with IRQ 0 still in service \\(no end of interrupt was sent\\)"},
    {"Counter0NeverStarted", [](Machine& m) { m.port_write(PORT_PIC_MASTER_MASK, 0xBE); },
     "with 8253 counter 0 stopped"},
    {"Counter0OneShotRanOut",
     [](Machine& m) {
       start_counter0(m, 0x30, 100);
       m.port_write(PORT_PIC_MASTER_MASK, 0xBE);
       m.halt();  // the one rising edge
     },
     "with 8253 counter 0 stopped"},
    {"Counter0WaitingForTheHighByte",
     [](Machine& m) {
       m.port_write(PORT_PIT_CONTROL, 0x36);
       m.port_write(PORT_PIT_COUNTER0, 100);
       m.port_write(PORT_PIC_MASTER_MASK, 0xBE);
     },
     "with 8253 counter 0 stopped"},
    // The same faults after halts that took the usual way: what changed
    // between two halts is seen by the next one.
    {"Irq0MaskedAfterInterrupts",
     [](Machine& m) {
       after_two_interrupts(m);
       m.port_write(PORT_PIC_MASTER_MASK, 0xBF);
     },
     "with IRQ 0 masked at the 8259A"},
    {"InterruptsDisabledAfterInterrupts",
     [](Machine& m) {
       after_two_interrupts(m);
       m.disable_interrupts();
     },
     "with interrupts disabled"},
    {"Counter0StoppedByAControlWordAfterInterrupts",
     [](Machine& m) {
       after_two_interrupts(m);
       m.port_write(PORT_PIT_CONTROL, 0x36);
     },
     "with 8253 counter 0 stopped"},
    {"NoEndOfInterruptAfterInterrupts",
     [](Machine& m) {
       start_timer(m);
       m.halt();
       m.set_vector(VECTOR_TIMER, no_eoi_handler);
       m.halt();
     },
     "with IRQ 0 still in service \\(no end of interrupt was sent\\)"},
};

class HaltFault : public testing::TestWithParam<Fault> {};

TEST_P(HaltFault, ReportedWithStatusOne) {
  const Fault& f = GetParam();
  SinkLog log;
  MachineConfig config;
  config.sound = recording_sound(&log);
  Machine m(std::move(config));
  pc98_use(&m);
  f.set_up(m);
  const std::string fault = fault_of([&] { m.halt(); });
  pc98_use(nullptr);
  EXPECT_TRUE(matches(fault, std::string("^error: the program halted ") + f.why +
                                 ", so no interrupt can ever end the halt$"))
      << fault;
  EXPECT_FALSE(log.finished);
}

INSTANTIATE_TEST_SUITE_P(Halts, HaltFault, testing::ValuesIn(faults),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
