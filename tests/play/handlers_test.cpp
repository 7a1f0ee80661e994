// The two timer handlers and play_wave on the emulated machine: the port
// writes of one interrupt, the end of a wave, and the machine as play_wave
// leaves it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pc98/machine.h"
#include "pc98/pc98.h"
#include "pc98/pc98_machine.h"
#include "trace/text_trace.h"
#include "play/handlers.h"
#include "play/play_state.h"
#include "play/play_wave.h"
#include "support/string_stream.h"

namespace {

// A machine with a trace, put behind pc98.h for the length of a test.
struct Rig {
  StringStream trace;
  TextTrace tracer{trace};
  std::unique_ptr<Machine> machine;
  explicit Rig(std::uint32_t clock_hz = 2457600) {
    MachineConfig config;
    config.clock_hz = clock_hz;
    config.trace = &tracer;
    machine = std::make_unique<Machine>(std::move(config));
    pc98_use(machine.get());
  }
  ~Rig() { pc98_use(nullptr); }
  std::string flushed() {
    machine->finish();
    EXPECT_TRUE(tracer.finish(machine->clock()));
    return trace.text;
  }
};

struct HandlerCase {
  const char* label;
  bool printer;
  std::uint16_t period;
  std::uint8_t sample;
  std::int32_t position;  // the sample is at 0; position 1 is the end of the wave
  const char* trace;      // what one interrupt writes
  std::uint16_t pulse_width;
};

void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.label; }

const HandlerCase handler_cases[] = {
    {"BeepShortest", false, 111, 0x00, 0, "0 out 3fdb 01\n0 out 3fdb 00\n0 out 0000 20\n", 1},
    {"BeepHalf", false, 111, 0x80, 0, "0 out 3fdb 38\n0 out 3fdb 00\n0 out 0000 20\n", 56},
    {"BeepWhole", false, 111, 0xFF, 0, "0 out 3fdb 6f\n0 out 3fdb 00\n0 out 0000 20\n", 111},
    {"BeepWhole256", false, 256, 0xFF, 0, "0 out 3fdb 00\n0 out 3fdb 01\n0 out 0000 20\n", 256},
    {"BeepAt1kHz", false, 2458, 0xFF, 0, "0 out 3fdb 91\n0 out 3fdb 09\n0 out 0000 20\n", 2449},
    {"PrinterZeroLevel", true, 111, 0x80, 0, "0 out 0040 80\n0 out 0000 20\n", 0},
    {"PrinterUnchanged", true, 111, 0x3C, 0, "0 out 0040 3c\n0 out 0000 20\n", 0},
    {"BeepAtTheEnd", false, 111, 0xFF, 1, "0 out 0000 20\n", 0},
    {"PrinterAtTheEnd", true, 111, 0xFF, 1, "0 out 0000 20\n", 0},
};

class Handler : public testing::TestWithParam<HandlerCase> {};

TEST_P(Handler, OneInterrupt) {
  const HandlerCase& c = GetParam();
  Rig rig;
  std::uint8_t sample = c.sample;
  play_state = PlayState{};
  play_state.active = 1;
  play_state.position = c.position;
  play_state.length = 1;
  play_state.samples = &sample;
  play_state.period = c.period;
  // The beeper's counter is a one-shot while it plays, as play_wave sets it.
  if (!c.printer) port_write(PORT_PIT_CONTROL, 0x70);
  (c.printer ? printer_handler : beep_handler)();
  EXPECT_EQ(rig.flushed(), (c.printer ? "" : "0 out 0077 70\n") + std::string(c.trace));
  const bool at_end = c.position == 1;
  EXPECT_EQ(play_state.active, at_end ? 0 : 1);
  EXPECT_EQ(play_state.position, 1);  // advanced past the sample, or left at the end
  if (!c.printer && !at_end) {
    EXPECT_EQ(play_state.pulse_width, c.pulse_width);
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, Handler, testing::ValuesIn(handler_cases),
                         [](const auto& p) { return std::string(p.param.label); });

struct AfterCase {
  const char* label;
  std::uint32_t clock_hz;
  std::int16_t output;
};

void PrintTo(const AfterCase& c, std::ostream* os) { *os << c.label; }

class AfterPlayback : public testing::TestWithParam<AfterCase> {};

// The machine as play_wave leaves it: the vector it found, the slave mask it
// found, IRQ 0 open, and after the beeper the beep tone back in counter 1
// with the speaker off.
TEST_P(AfterPlayback, MachineRestored) {
  const AfterCase& c = GetParam();
  Rig rig(c.clock_hz);
  Machine& m = *rig.machine;
  const InterruptHandler vector_before = m.timer_vector();
  const std::uint8_t slave_before = m.slave().imr();
  const std::uint8_t system_before = m.system_port();
  std::uint8_t samples[] = {0x00, 0x80, 0xFF, 0x10};
  play_wave(samples, 4, 22.05, c.output);

  EXPECT_EQ(m.timer_vector(), vector_before);
  EXPECT_EQ(m.slave().imr(), slave_before);
  EXPECT_EQ(m.master().imr() & 0x01, 0);
  EXPECT_TRUE(m.interrupt_flag());
  // One interrupt a sample and one that ends the wave, at the rises of
  // counter 0, which keeps running.
  EXPECT_EQ(m.clock(), 5u * m.pit().count_register(0));
  EXPECT_EQ(m.system_port() & 0x08, 0x08);
  EXPECT_EQ(m.system_port() & ~0x08, system_before & ~0x08);
  EXPECT_EQ(m.pit().mode(1), 3);
  EXPECT_EQ(m.pit().count_register(1), c.clock_hz == 1996800 ? 998 : 1229);
  EXPECT_EQ(play_state.active, 0);
  EXPECT_EQ(play_state.position, 4);
}

INSTANTIATE_TEST_SUITE_P(Outputs, AfterPlayback,
                         testing::Values(AfterCase{"Beep2457", 2457600, OUTPUT_BEEP},
                                         AfterCase{"Beep1996", 1996800, OUTPUT_BEEP},
                                         AfterCase{"Printer2457", 2457600, OUTPUT_PRINTER},
                                         AfterCase{"Printer1996", 1996800, OUTPUT_PRINTER},
                                         AfterCase{"AnyOtherValueIsTheBeeper", 2457600, 7}),
                         [](const auto& p) { return std::string(p.param.label); });

}  // namespace
