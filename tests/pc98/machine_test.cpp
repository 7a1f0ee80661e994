// The machine as the player sees it: initial state, the port table, whole
// playbacks through play_wave, the speaker and DAC lines, determinism.
#include "pc98/machine.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pc98/pc98_machine.h"
#include "trace/record_writer.h"
#include "trace/text_trace.h"
#include "play/play_state.h"
#include "play/play_wave.h"
#include "fault_check.h"
#include "recording_sink.h"
#include "support/string_stream.h"

namespace {

constexpr std::uint32_t CLOCK_2457 = 2457600;
constexpr std::uint32_t CLOCK_1996 = 1996800;

// A machine put behind pc98.h for the length of a test.
struct Rig {
  SinkLog sound;
  StringStream trace_text;
  std::unique_ptr<TextTrace> tracer;
  std::unique_ptr<Machine> machine;
  explicit Rig(std::uint32_t clock_hz = CLOCK_2457, bool with_sound = false, bool with_trace = false,
               LineObserver* lines = nullptr) {
    MachineConfig config;
    config.clock_hz = clock_hz;
    config.lines = lines;
    if (with_sound) config.sound = recording_sound(&sound, clock_hz);
    if (with_trace) tracer = std::make_unique<TextTrace>(trace_text);
    config.trace = tracer.get();
    machine = std::make_unique<Machine>(std::move(config));
    pc98_use(machine.get());
  }
  ~Rig() { pc98_use(nullptr); }
  // The trace written so far.
  const std::string& trace() {
    tracer->flush();
    return trace_text.text;
  }
  Machine& operator*() { return *machine; }
  Machine* operator->() { return machine.get(); }
};

TEST(Machine, StateAtCreation) {
  for (std::uint32_t clock : {CLOCK_2457, CLOCK_1996}) {
    Rig m(clock);
    EXPECT_EQ(m->clock(), 0u);
    EXPECT_TRUE(m->interrupt_flag());
    EXPECT_EQ(m->pit().mode(1), 3);
    EXPECT_EQ(m->pit().count_register(1), clock == CLOCK_1996 ? 998 : 1229);
    EXPECT_TRUE(m->pit().counting(1));
    EXPECT_FALSE(m->pit().counting(0));
    EXPECT_TRUE(m->pit().out(0));
    EXPECT_EQ(m->system_port(), Machine::INITIAL_SYSTEM_PORT);
    EXPECT_TRUE(m->system_port() & 0x08);
    EXPECT_NE(m->system_port() & ~0x08, 0) << "other bits must show that they are kept";
    EXPECT_EQ(m->printer_latch(), 0x80) << "the DAC's zero level";
    EXPECT_EQ(m->master().imr(), 0xBF);
    EXPECT_EQ(m->slave().imr() & 0x20, 0);
    EXPECT_EQ(m->timer_vector(), Machine::own_timer_handler());
    EXPECT_FALSE(m->speaker());
    EXPECT_EQ(m->bios_byte(BIOS_SYSTEM_FLAGS), clock == CLOCK_1996 ? 0x80 : 0x00);
  }
}

TEST(Machine, PortTable) {
  Rig m;
  struct Write {
    std::uint16_t port;
    std::uint8_t value;
  };
  for (const Write w : {Write{PORT_PIC_MASTER_MASK, 0x5A}, Write{PORT_PIC_SLAVE_MASK, 0xA5},
                        Write{PORT_SYSTEM, 0x37}}) {
    m->port_write(w.port, w.value);
    EXPECT_EQ(m->port_read(w.port), w.value) << std::hex << w.port;
  }
  EXPECT_EQ(m->master().imr(), 0x5A);
  EXPECT_EQ(m->slave().imr(), 0xA5);
  EXPECT_EQ(m->system_port(), 0x37);
  m->port_write(PORT_PRINTER_DATA, 0x9C);
  EXPECT_EQ(m->printer_latch(), 0x9C);
  m->port_write(PORT_PIT_CONTROL, 0x36);
  m->port_write(PORT_PIT_COUNTER0, 0x34);
  m->port_write(PORT_PIT_COUNTER0, 0x12);
  EXPECT_EQ(m->pit().count_register(0), 0x1234);
  m->port_write(PORT_PIT_CONTROL, 0x70);
  m->port_write(PORT_PIT_COUNTER1, 0x78);
  m->port_write(PORT_PIT_COUNTER1, 0x56);
  EXPECT_EQ(m->pit().mode(1), 0);
  EXPECT_EQ(m->pit().count_register(1), 0x5678);
  EXPECT_EQ(m->pit().count_register(0), 0x1234) << "counter 1's port must not reach counter 0";
}

struct Refusal {
  const char* name;
  void (*act)(Machine&);
  const char* message;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

const Refusal refusals[] = {
    {"UnknownPortWrite", [](Machine& m) { m.port_write(0x1234, 0); }, "port 1234 is not emulated \\(write 00\\)"},
    {"UnknownPortRead", [](Machine& m) { m.port_read(0x0037); }, "port 0037 is not emulated \\(read\\)"},
    {"SlaveCommandPort", [](Machine& m) { m.port_write(0x0008, 0x20); }, "port 0008 is not emulated"},
    {"ReadPrinterData", [](Machine& m) { m.port_read(PORT_PRINTER_DATA); }, "reading port 0040"},
    {"ReadCounter0", [](Machine& m) { m.port_read(PORT_PIT_COUNTER0); }, "reading port 0071"},
    {"ReadCounter1", [](Machine& m) { m.port_read(PORT_PIT_COUNTER1); }, "reading port 3fdb"},
    {"ReadControl", [](Machine& m) { m.port_read(PORT_PIT_CONTROL); }, "reading port 0077"},
    {"ReadPicCommand", [](Machine& m) { m.port_read(PORT_PIC_MASTER_COMMAND); }, "reading the 8259A"},
    {"OtherVectorGet", [](Machine& m) { m.get_vector(0x09); }, "vector 09 is not emulated"},
    {"OtherVectorSet", [](Machine& m) { m.set_vector(0x1C, Machine::own_timer_handler()); }, "vector 1c"},
    {"NullHandler", [](Machine& m) { m.set_vector(0x08, nullptr); }, "a null handler installed on vector 08"},
    {"OtherBiosByte", [](Machine& m) { m.bios_byte(0x0500); }, "BIOS work-area byte 0500"},
};

class MachineRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(MachineRefuses, WhatThePlayerNeverDoes) {
  Rig m;
  const std::string fault = fault_of([&] { GetParam().act(*m); });
  EXPECT_TRUE(matches(fault, std::string("^error: internal error: ") + GetParam().message)) << fault;
}

INSTANTIATE_TEST_SUITE_P(Internal, MachineRefuses, testing::ValuesIn(refusals),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

std::vector<std::uint8_t> wave(int n) {
  std::vector<std::uint8_t> s{0x00, 0xFF, 0x80, 0x01, 0xFE, 0x7F};
  for (int i = 0; static_cast<int>(s.size()) < n; ++i) s.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  s.resize(static_cast<std::size_t>(n));
  return s;
}

struct Playback {
  const char* name;
  std::uint32_t clock_hz;
  double khz;
  std::int16_t output;
  std::uint16_t period;
};

void PrintTo(const Playback& p, std::ostream* os) { *os << p.name; }

const Playback playbacks[] = {
    {"Beep2457At44k", CLOCK_2457, 44.1, OUTPUT_BEEP, 56},
    {"Beep1996At22k", CLOCK_1996, 22.05, OUTPUT_BEEP, 91},
    {"Printer2457At11k", CLOCK_2457, 11.025, OUTPUT_PRINTER, 223},
    {"Printer1996At44k", CLOCK_1996, 44.1, OUTPUT_PRINTER, 45},
};

class MachinePlays : public testing::TestWithParam<Playback> {};

// The machine's own record of its lines, as (clock, line, level), as the
// sound takes it: a record at its line's present level changes nothing and
// is left out (the machine records a fall of counter 1's OUT with the
// speaker's gate closed too). The speaker starts low, the DAC at 0x80.
struct Line {
  std::uint64_t clock;
  LineChange::Line line;
  int level;
  bool operator==(const Line&) const = default;
};

void PrintTo(const Line& l, std::ostream* os) {
  *os << l.clock << (l.line == LineChange::speaker ? " speaker " : " dac ") << l.level;
}

std::vector<Line> lines_of(std::span<const LineChange> changes) {
  std::vector<Line> lines;
  int level[2] = {0, 0x80};
  for (const LineChange& c : changes) {
    if (c.level() == level[c.line()]) continue;
    level[c.line()] = c.level();
    lines.push_back({c.clock(), c.line(), c.level()});
  }
  return lines;
}
std::vector<Line> lines_of(const Machine& m) { return lines_of(m.recorded()); }

// The lines of play_wave of s on p: one pulse or one level per sample at
// the exact clocks.
std::vector<Line> played_lines(const Playback& p, const std::vector<std::uint8_t>& s) {
  std::vector<Line> expected;
  std::uint8_t latch = 0x80;
  for (std::uint64_t k = 0; k < s.size(); ++k) {
    const std::uint64_t at = (k + 1) * p.period;
    if (p.output == OUTPUT_PRINTER) {
      if (s[k] != latch) expected.push_back({at, LineChange::dac, s[k]});
      latch = s[k];
      continue;
    }
    const std::uint64_t width = s[k] * p.period / 256 + 1;
    if (k > 0) expected.push_back({at, LineChange::speaker, 0});
    expected.push_back({at + width, LineChange::speaker, 1});
  }
  if (p.output == OUTPUT_BEEP) expected.push_back({(s.size() + 1) * p.period, LineChange::speaker, 0});
  return expected;
}

// Every change the machine hands on, in order.
struct HandedOver final : LineObserver {
  std::vector<LineChange> changes;
  void handed_over(std::span<const LineChange> span) override { changes.insert(changes.end(), span.begin(), span.end()); }
};

// play_wave on the machine: it ends after length + 1 interrupts at
// (length + 1) * period, leaves the machine as the player promises, and the
// lines carry one pulse or one level per sample at the exact clocks.
TEST_P(MachinePlays, WholeWave) {
  const Playback& p = GetParam();
  const std::vector<std::uint8_t> s = wave(50);
  const std::uint64_t n = s.size();
  Rig m(p.clock_hz);
  std::vector<std::uint8_t> samples = s;
  play_wave(samples.data(), static_cast<std::int32_t>(n), p.khz, p.output);

  EXPECT_EQ(m->clock(), (n + 1) * p.period) << "n + 1 interrupts, one at each rise of counter 0";
  EXPECT_EQ(m->timer_vector(), Machine::own_timer_handler());
  EXPECT_TRUE(m->interrupt_flag());
  EXPECT_EQ(m->master().imr(), 0xBE) << "IRQ 0 open on return, the other bits as they were";
  EXPECT_EQ(m->master().isr(), 0);
  EXPECT_EQ(m->slave().imr(), Machine::INITIAL_SLAVE_MASK);
  EXPECT_EQ(m->system_port(), Machine::INITIAL_SYSTEM_PORT);
  EXPECT_EQ(m->pit().mode(1), 3);
  EXPECT_EQ(m->pit().count_register(1), p.clock_hz == CLOCK_1996 ? 998 : 1229);
  EXPECT_EQ(m->pit().mode(0), 3);
  EXPECT_EQ(m->pit().count_register(0), p.period);
  EXPECT_EQ(m->pit().next_rise(0), (n + 2) * p.period) << "counter 0 keeps running";

  EXPECT_EQ(lines_of(*m), played_lines(p, s));
  m->finish();
}

// The line observer sees each recorded change once, in clock order, with
// sound or without, on the fast halt or the traced one: across buffers
// that fill (a wave of more changes than RECORD_CHANGES), render chunks,
// and the rest at finish(). A short run without sound keeps its record,
// which the observer's equals.
TEST_P(MachinePlays, LineObserverSeesEveryChangeOnce) {
  const Playback& p = GetParam();
  const std::vector<std::uint8_t> s = wave(1500);
  std::vector<LineChange> first;
  for (const bool with_sound : {false, true}) {
    for (const bool traced : {false, true}) {
      SCOPED_TRACE(testing::Message() << "sound " << with_sound << ", traced " << traced);
      HandedOver seen;
      Rig m(p.clock_hz, with_sound, traced, &seen);
      std::vector<std::uint8_t> samples = s;
      play_wave(samples.data(), static_cast<std::int32_t>(samples.size()), p.khz, p.output);
      m->finish();
      EXPECT_EQ(lines_of(seen.changes), played_lines(p, s));
      if (first.empty()) first = seen.changes;
      ASSERT_EQ(seen.changes.size(), first.size());
      for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(seen.changes[i].bits(), first[i].bits()) << i;
      m->finish();
      EXPECT_EQ(seen.changes.size(), first.size()) << "a second finish hands nothing on";
    }
  }
  HandedOver short_run;
  Rig m(p.clock_hz, false, false, &short_run);
  std::vector<std::uint8_t> samples = wave(50);
  play_wave(samples.data(), static_cast<std::int32_t>(samples.size()), p.khz, p.output);
  m->finish();
  const std::span<const LineChange> kept = m->recorded();
  ASSERT_EQ(short_run.changes.size(), kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(short_run.changes[i].bits(), kept[i].bits()) << i;
}

INSTANTIATE_TEST_SUITE_P(Outputs, MachinePlays, testing::ValuesIn(playbacks),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Machine, GoldenTraceOfAOneSamplePlayback) {
  Rig m(CLOCK_2457, false, true);
  std::uint8_t sample = 0x80;
  play_wave(&sample, 1, 44.1, OUTPUT_PRINTER);
  m->finish();
  EXPECT_EQ(m.trace(),
            "0 cli\n0 in 0002 bf\n0 out 0002 bf\n0 sti\n0 bios 0501 00\n0 out 0077 36\n0 out 0071 38\n"
            "0 out 0071 00\n0 getvec 08\n0 setvec 08 program\n0 cli\n0 in 0002 bf\n0 out 0002 be\n"
            "0 in 0002 be\n0 out 0002 be\n0 in 000a 8f\n0 out 000a af\n0 sti\n"
            "56 irq 0\n56 out 0040 80\n56 out 0000 20\n"
            "112 irq 0\n112 out 0000 20\n"
            "112 cli\n112 out 0002 be\n112 out 000a 8f\n112 in 0002 be\n112 out 0002 bf\n112 sti\n"
            "112 setvec 08 own\n112 cli\n112 in 0002 bf\n112 out 0002 be\n112 sti\n");
}

TEST(Machine, SameWaveSameTraceAndSound) {
  const std::vector<std::uint8_t> s = wave(300);
  std::string traces[2];
  SinkLog sounds[2];
  for (int run = 0; run < 2; ++run) {
    Rig m(CLOCK_1996, true, true);
    std::vector<std::uint8_t> samples = s;
    play_wave(samples.data(), static_cast<std::int32_t>(samples.size()), 8.0, OUTPUT_BEEP);
    m->finish();
    traces[run] = m.trace();
    sounds[run] = m.sound;
  }
  EXPECT_EQ(traces[0], traces[1]);
  EXPECT_TRUE(sounds[0].finished);
  EXPECT_EQ(sounds[0].samples, sounds[1].samples);
  EXPECT_GT(traces[0].size(), 10000u);
  EXPECT_GT(sounds[0].samples.size(), 1000u);
}

// The BIOS handler only acknowledges, and IRQ 0 goes on after playback.
TEST(Machine, OwnHandlerAcknowledges) {
  Rig m;
  m->port_write(PORT_PIT_CONTROL, 0x36);
  m->port_write(PORT_PIT_COUNTER0, 100);
  m->port_write(PORT_PIT_COUNTER0, 0);
  m->port_write(PORT_PIC_MASTER_MASK, 0xBE);
  for (std::uint64_t k = 1; k <= 3; ++k) {
    m->halt();
    EXPECT_EQ(m->clock(), k * 100);
    EXPECT_EQ(m->master().isr(), 0);
    EXPECT_TRUE(m->interrupt_flag());
  }
}

// A timer handler that counts its interrupts.
int delivered = 0;
void counting_handler() {
  ++delivered;
  port_write(PORT_PIC_MASTER_COMMAND, PIC_EOI);
}

// Requests while IRQ 0 is masked collapse into one, delivered by the next
// halt at once, without waiting for another edge.
TEST(Machine, MaskedRequestIsDeliveredOnUnmask) {
  Rig m;
  delivered = 0;
  m->set_vector(VECTOR_TIMER, counting_handler);
  m->port_write(PORT_PIT_CONTROL, 0x36);
  m->port_write(PORT_PIT_COUNTER0, 100);
  m->port_write(PORT_PIT_COUNTER0, 0);
  m->run_until(350);
  EXPECT_EQ(m->master().irr() & 1, 1);
  EXPECT_EQ(delivered, 0);
  m->port_write(PORT_PIC_MASTER_MASK, 0xBE);
  m->halt();
  EXPECT_EQ(m->clock(), 350u);
  EXPECT_EQ(delivered, 1);
  m->halt();
  EXPECT_EQ(m->clock(), 400u);
  EXPECT_EQ(delivered, 2);
}

// The speaker is counter 1's OUT gated by system port bit 3, with each change
// at its clock; the DAC reports only changes.
TEST(Machine, SpeakerGateAndDacChanges) {
  Rig m(CLOCK_2457);
  m->port_write(PORT_SYSTEM, Machine::INITIAL_SYSTEM_PORT & ~0x08);  // counter 1's OUT is high: speaker up
  m->run_until(1229 / 2 + 1);                                       // first low half of the beep
  m->port_write(PORT_PRINTER_DATA, 0x10);
  m->port_write(PORT_PRINTER_DATA, 0x10);
  m->run_until(1229);
  m->port_write(PORT_SYSTEM, Machine::INITIAL_SYSTEM_PORT);
  m->run_until(5000);
  EXPECT_EQ(lines_of(*m), (std::vector<Line>{{0, LineChange::speaker, 1},
                                              {615, LineChange::speaker, 0},
                                              {615, LineChange::dac, 0x10},
                                              {1229, LineChange::speaker, 1},
                                              {1229, LineChange::speaker, 0}}));
}

// The machine's changes reach its sound in buffers and at each render
// chunk; a sound that fails there is a fault, which the host answers by
// abandoning the output.
TEST(Machine, SoundFailureEndsTheRun) {
  MachineConfig config;
  SinkLog log;
  config.sound = recording_sound(&log, CLOCK_2457, 1);
  Machine m(std::move(config));
  m.run_until(10);
  EXPECT_EQ(log.writes, 0) << "no render before the first chunk ends";
  EXPECT_EQ(fault_of([&] { m.run_until(CLOCK_2457 / Sound::RENDER_CHUNK_DIVISOR); }),
            "error: the test's sound output failed.");
  m.abandon();
  EXPECT_TRUE(log.abandoned);
  EXPECT_FALSE(log.finished);
}

}  // namespace
