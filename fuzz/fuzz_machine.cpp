// The emulated machine on random programs: the fast halt held to the general
// one, and a traced run to both.
//
// Three machines run the same operations in step: one halts the fast way
// (Machine::halt, writes through port_write), one the general way with no
// trace (Machine::general_halt), one with a trace (traced_port_write and
// traced_halt, as the program runs when a trace is asked for). After every
// operation the three must agree: the line changes recorded and those
// handed over to an observer (at the end too, once finished), the clock, the
// interrupt flag, both 8253 counters, both 8259As, the system port and the
// printer latch; and when one faults (a halt no interrupt can end, a count
// the 8253 does not emulate) all three fault with the same line. The trace
// must see its clocks in order.
//
// Input: a settings byte (bit 0 the clock, 2.4576 or 1.9968 MHz), then
// operations, read until the input ends, a fault, LIMIT_OPERATIONS or the
// clock passes LIMIT_CLOCK. An operation byte holds its kind in the top
// three bits and an argument in the low five:
//   0  a port write the machine accepts, WRITES[arg % size], its value the
//      next byte (the control words are the table's own)
//   1  CLI
//   2  STI
//   3  HLT, the handler's plan in arg (HANDLER_*), its bytes next
//   4  HLT arg + 1 times, the handler sending end of interrupt only
//   5  the devices run on (run_until) by arg << 8 | the next byte clocks
//   6  counter 0 programmed in mode 3, as a playback sets its sample clock:
//      the control word, then the count's two bytes, next
//   7  a count for counter 1, as a beep handler writes it: the two bytes
//      next
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "pc98/machine.h"
#include "pc98/machine_fault.h"
#include "pc98/pc98.h"

namespace {

constexpr int LIMIT_OPERATIONS = 4000;
constexpr std::uint64_t LIMIT_CLOCK = std::uint64_t{1} << 22;  // about 1.7 s of machine time

struct PortWrite {
  std::uint16_t port;
  int value;  // -1: the next byte
};
constexpr PortWrite WRITES[] = {
    {PORT_PIT_CONTROL, 0x36},         // counter 0, mode 3
    {PORT_PIT_CONTROL, 0x30},         // counter 0, mode 0
    {PORT_PIT_CONTROL, 0x76},         // counter 1, mode 3
    {PORT_PIT_CONTROL, 0x70},         // counter 1, mode 0
    {PORT_PIT_COUNTER0, -1},          //
    {PORT_PIT_COUNTER1, -1},          //
    {PORT_PIC_MASTER_MASK, -1},       //
    {PORT_PIC_MASTER_MASK, 0xBF},     // IRQ 0 open, as a playback leaves it
    {PORT_PIC_MASTER_MASK, 0xBE},     //
    {PORT_PIC_MASTER_COMMAND, PIC_EOI},
    {PORT_PIC_SLAVE_MASK, -1},        //
    {PORT_SYSTEM, -1},                //
    {PORT_SYSTEM, 0xB0},              // beep on
    {PORT_SYSTEM, 0xB8},              // beep off
    {PORT_PRINTER_DATA, -1},
};

// The handler's plan for one interrupt, bits of the argument.
constexpr unsigned HANDLER_EOI = 1;       // sends end of interrupt
constexpr unsigned HANDLER_COUNT1 = 2;    // writes counter 1 a count, two bytes next
constexpr unsigned HANDLER_LATCH = 4;     // sets the printer latch, a byte next
constexpr unsigned HANDLER_STI = 8;       // enables interrupts inside the handler
constexpr unsigned HANDLER_GATE = 16;     // switches the beeper's gate, a byte next

struct Plan {
  unsigned what = HANDLER_EOI;
  std::uint8_t count_low = 0, count_high = 0, latch = 0, system = 0;
};

// The machine the handler runs on, and how it writes.
Machine* current = nullptr;
bool current_traced = false;
Plan plan;

void handler_write(std::uint16_t port, std::uint8_t value) {
  if (current_traced)
    current->traced_port_write(port, value);
  else
    current->port_write(port, value);
}

void planned_handler() {
  if (plan.what & HANDLER_STI) current->enable_interrupts();
  if (plan.what & HANDLER_COUNT1) {
    handler_write(PORT_PIT_COUNTER1, plan.count_low);
    handler_write(PORT_PIT_COUNTER1, plan.count_high);
  }
  if (plan.what & HANDLER_LATCH) handler_write(PORT_PRINTER_DATA, plan.latch);
  if (plan.what & HANDLER_GATE) handler_write(PORT_SYSTEM, plan.system);
  if (plan.what & HANDLER_EOI) handler_write(PORT_PIC_MASTER_COMMAND, PIC_EOI);
}

// A trace that checks only that its clocks never go back.
class OrderTrace : public Trace {
 public:
  void cli(std::uint64_t clock) override { at(clock); }
  void sti(std::uint64_t clock) override { at(clock); }
  void in(std::uint64_t clock, std::uint16_t, std::uint8_t) override { at(clock); }
  void out(std::uint64_t clock, std::uint16_t, std::uint8_t) override { at(clock); }
  void bios(std::uint64_t clock, std::uint16_t, std::uint8_t) override { at(clock); }
  void getvec(std::uint64_t clock, std::uint8_t) override { at(clock); }
  void setvec(std::uint64_t clock, std::uint8_t, bool) override { at(clock); }
  void irq(std::uint64_t clock, int) override { at(clock); }
  void pins(std::uint64_t clock, const Pins&) override { at(clock); }
  bool finish(std::uint64_t clock) override {
    at(clock);
    return true;
  }

 private:
  void at(std::uint64_t clock) {
    FUZZ_CHECK(clock >= last_);
    last_ = clock;
  }
  std::uint64_t last_ = 0;
};

enum class Way { fast, general, traced };

// The changes the machine hands over, as a host's observer of them sees
// them.
class HandedOver final : public LineObserver {
 public:
  void handed_over(std::span<const LineChange> changes) override { seen.insert(seen.end(), changes.begin(), changes.end()); }
  std::vector<LineChange> seen;
};

struct Run {
  Way way;
  std::optional<Machine> machine;
  std::string fault;  // the fault's line, once one came
  HandedOver lines;
};

// Every change handed over, in order, the same from each machine.
void check_same_handed_over(const Run& a, const Run& b) {
  FUZZ_CHECK(a.lines.seen.size() == b.lines.seen.size());
  FUZZ_CHECK(std::equal(a.lines.seen.begin(), a.lines.seen.end(), b.lines.seen.begin(),
                        [](const LineChange& x, const LineChange& y) { return std::memcmp(&x, &y, sizeof x) == 0; }));
}

// What the three must agree on.
void check_same(const Machine& a, const Machine& b) {
  FUZZ_CHECK(a.clock() == b.clock());
  FUZZ_CHECK(a.interrupt_flag() == b.interrupt_flag());
  for (int c = 0; c < Pit8253::COUNTERS; ++c) {
    FUZZ_CHECK(a.pit().mode(c) == b.pit().mode(c));
    FUZZ_CHECK(a.pit().count_register(c) == b.pit().count_register(c));
    FUZZ_CHECK(a.pit().out(c) == b.pit().out(c));
    FUZZ_CHECK(a.pit().counting(c) == b.pit().counting(c));
    FUZZ_CHECK(a.pit().next_edge(c) == b.pit().next_edge(c));
    FUZZ_CHECK(a.pit().next_rise(c) == b.pit().next_rise(c));
    FUZZ_CHECK(a.pit().repeating_as_programmed(c) == b.pit().repeating_as_programmed(c));
  }
  for (const auto& [pa, pb] : {std::pair{&a.master(), &b.master()}, std::pair{&a.slave(), &b.slave()}}) {
    FUZZ_CHECK(pa->imr() == pb->imr());
    FUZZ_CHECK(pa->irr() == pb->irr());
    FUZZ_CHECK(pa->isr() == pb->isr());
    for (int line = 0; line < 8; ++line) FUZZ_CHECK(pa->input(line) == pb->input(line));
  }
  FUZZ_CHECK(a.system_port() == b.system_port());
  FUZZ_CHECK(a.printer_latch() == b.printer_latch());
  FUZZ_CHECK(a.speaker() == b.speaker());
  const std::span<const LineChange> ra = a.recorded(), rb = b.recorded();
  FUZZ_CHECK(ra.size() == rb.size());
  FUZZ_CHECK(std::memcmp(ra.data(), rb.data(), ra.size_bytes()) == 0);
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Input in(data, size);
  const std::uint32_t clock_hz = in.next() & 1 ? 1996800 : 2457600;
  OrderTrace trace;
  Run runs[] = {{Way::fast, {}, {}, {}}, {Way::general, {}, {}, {}}, {Way::traced, {}, {}, {}}};
  for (Run& r : runs) {
    MachineConfig config;
    config.clock_hz = clock_hz;
    config.trace = r.way == Way::traced ? &trace : nullptr;
    config.lines = &r.lines;
    r.machine.emplace(std::move(config));
    r.machine->set_vector(VECTOR_TIMER, planned_handler);
  }
  // Each operation on each machine in turn; a fault ends that machine's run.
  auto each = [&](auto&& operation) {
    for (Run& r : runs) {
      current = &*r.machine;
      current_traced = r.way == Way::traced;
      try {
        operation(r);
      } catch (const MachineFault& fault) {
        r.fault = fault.what();
      }
    }
    for (const Run& r : runs) FUZZ_CHECK(r.fault == runs[0].fault);
    check_same(*runs[0].machine, *runs[1].machine);
    check_same(*runs[0].machine, *runs[2].machine);
    check_same_handed_over(runs[0], runs[1]);
    check_same_handed_over(runs[0], runs[2]);
    return runs[0].fault.empty();
  };
  auto write = [](Run& r, std::uint16_t port, std::uint8_t value) {
    if (r.way == Way::traced)
      r.machine->traced_port_write(port, value);
    else
      r.machine->port_write(port, value);
  };
  auto halt = [](Run& r) {
    switch (r.way) {
      case Way::fast: r.machine->halt(); break;
      case Way::general: r.machine->general_halt(); break;
      case Way::traced: r.machine->traced_halt(); break;
    }
  };
  for (int n = 0; n < LIMIT_OPERATIONS && !in.empty() && runs[0].machine->clock() < LIMIT_CLOCK; ++n) {
    const std::uint8_t op = in.next();
    const unsigned arg = op & 31;
    bool going = true;
    switch (op >> 5) {
      case 0: {
        const PortWrite w = WRITES[arg % std::size(WRITES)];
        const std::uint8_t value = w.value < 0 ? in.next() : static_cast<std::uint8_t>(w.value);
        going = each([&](Run& r) { write(r, w.port, value); });
        break;
      }
      case 1: going = each([](Run& r) { r.machine->disable_interrupts(); }); break;
      case 2: going = each([](Run& r) { r.machine->enable_interrupts(); }); break;
      case 3:
        plan.what = arg;
        if (arg & HANDLER_COUNT1) {
          plan.count_low = in.next();
          plan.count_high = in.next();
        }
        if (arg & HANDLER_LATCH) plan.latch = in.next();
        if (arg & HANDLER_GATE) plan.system = in.next();
        going = each(halt);
        break;
      case 4:
        plan.what = HANDLER_EOI;
        for (unsigned i = 0; i <= arg && going; ++i) going = each(halt);
        break;
      case 5: {
        const std::uint64_t gap = arg << 8 | in.next();
        going = each([&](Run& r) { r.machine->run_until(r.machine->clock() + gap); });
        break;
      }
      case 6: {
        const std::uint8_t low = in.next(), high = in.next();
        going = each([&](Run& r) {
          write(r, PORT_PIT_CONTROL, 0x36);
          write(r, PORT_PIT_COUNTER0, low);
          write(r, PORT_PIT_COUNTER0, high);
        });
        break;
      }
      case 7: {
        const std::uint8_t low = in.next(), high = in.next();
        going = each([&](Run& r) {
          write(r, PORT_PIT_COUNTER1, low);
          write(r, PORT_PIT_COUNTER1, high);
        });
        break;
      }
    }
    if (!going) break;
  }
  for (Run& r : runs) r.machine->finish();
  check_same_handed_over(runs[0], runs[1]);
  check_same_handed_over(runs[0], runs[2]);
  FUZZ_CHECK(trace.finish(runs[2].machine->clock()));
  return 0;
}
