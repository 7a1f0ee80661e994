#include "trace/vcd_trace.h"

#include <array>
#include <cstring>

namespace {

__extension__ typedef unsigned __int128 uint128;

enum class Pin { out0, out1, beep_off, speaker, ir0, irr0, isr0, imr0, interrupt_flag, inta, printer };

// One signal: its scope, its name, the pin it shows and, for a bit of the
// printer latch, which bit. The latch is dumped a bit a signal, data [7]
// to data [0]: GTKWave joins such bits into the vector data[7:0], and
// sigrok, which reads no vector values, shows each.
struct Signal {
  const char* scope;  // null: the machine's own scope
  const char* name;
  Pin pin;
  int bit = -1;
};

constexpr Signal SIGNALS[] = {
    {"pit", "out0", Pin::out0},        {"pit", "out1", Pin::out1},       {"sysport", "beep_off", Pin::beep_off},
    {nullptr, "speaker", Pin::speaker}, {"pic", "ir0", Pin::ir0},         {"pic", "irr0", Pin::irr0},
    {"pic", "isr0", Pin::isr0},         {"pic", "imr0", Pin::imr0},       {"cpu", "if", Pin::interrupt_flag},
    {"cpu", "inta", Pin::inta},         {"printer", "data", Pin::printer, 7}, {"printer", "data", Pin::printer, 6},
    {"printer", "data", Pin::printer, 5}, {"printer", "data", Pin::printer, 4}, {"printer", "data", Pin::printer, 3},
    {"printer", "data", Pin::printer, 2}, {"printer", "data", Pin::printer, 1}, {"printer", "data", Pin::printer, 0},
};
constexpr int SIGNAL_COUNT = sizeof SIGNALS / sizeof SIGNALS[0];

// The identifier code of signal i: one printable character each, never
// '#' or '$', which readers take for a time or a keyword.
constexpr char code_of(int i) { return static_cast<char>('%' + i); }
static_assert(code_of(SIGNAL_COUNT - 1) < '~');

}  // namespace

VcdTrace::VcdTrace(ByteStream& stream, std::uint32_t clock_hz, const std::string& date, const std::string& version)
    : writer_(stream), clock_hz_(clock_hz) {
  write_header(date, version);
}

void VcdTrace::write_header(const std::string& date, const std::string& version) {
  writer_.put("$date\n  " + date + "\n$end\n");
  writer_.put("$version\n  " + version + "\n$end\n");
  writer_.put("$comment\n  Emulated PC-9800. The 8253's input clock runs at " + std::to_string(clock_hz_) +
      " Hz; each time is the machine's clock (input clocks since it was created) in ns, round(clock * 1000000000 / " +
      std::to_string(clock_hz_) + ").\n$end\n");
  writer_.put("$timescale 1 ns $end\n");
  writer_.put("$scope module pc98 $end\n");
  const char* open = nullptr;
  for (const Signal& s : SIGNALS) {
    if (open && (!s.scope || std::strcmp(open, s.scope) != 0)) {
      writer_.put("$upscope $end\n");
      open = nullptr;
    }
    if (s.scope && !open) {
      writer_.put(std::string("$scope module ") + s.scope + " $end\n");
      open = s.scope;
    }
    std::string var = std::string("$var wire 1 ") + code_of(static_cast<int>(&s - SIGNALS)) + " " + s.name;
    if (s.bit >= 0) var += " [" + std::to_string(s.bit) + "]";
    writer_.put(var + " $end\n");
  }
  if (open) writer_.put("$upscope $end\n");
  writer_.put("$upscope $end\n$enddefinitions $end\n");
}

namespace {

constexpr int INTA_BIT = 9;
static_assert(SIGNALS[INTA_BIT].pin == Pin::inta);
constexpr VcdTrace::Levels INTA = VcdTrace::Levels{1} << INTA_BIT;
constexpr VcdTrace::Levels ALL = (VcdTrace::Levels{1} << SIGNAL_COUNT) - 1;

// The latch's bits as levels: bit 7 of the latch at signal 10 (data [7])
// down to bit 0 at signal 17.
constexpr std::array<VcdTrace::Levels, 256> latch_levels() {
  std::array<VcdTrace::Levels, 256> table{};
  for (unsigned value = 0; value < 256; ++value)
    for (int bit = 0; bit < 8; ++bit) table[value] |= VcdTrace::Levels{value >> bit & 1} << (17 - bit);
  return table;
}
constexpr std::array<VcdTrace::Levels, 256> LATCH_LEVELS = latch_levels();

// The signals' order, written out: this runs at every timer edge.
VcdTrace::Levels levels_of(const Pins& p) {
  static_assert(SIGNALS[0].pin == Pin::out0 && SIGNALS[8].pin == Pin::interrupt_flag && SIGNALS[10].bit == 7);
  return VcdTrace::Levels{p.out0} | VcdTrace::Levels{p.out1} << 1 | VcdTrace::Levels{p.beep_off} << 2 |
         VcdTrace::Levels{p.speaker} << 3 | VcdTrace::Levels{p.ir0} << 4 | VcdTrace::Levels{p.irr0} << 5 |
         VcdTrace::Levels{p.isr0} << 6 | VcdTrace::Levels{p.imr0} << 7 | VcdTrace::Levels{p.interrupt_flag} << 8 |
         LATCH_LEVELS[p.printer];
}

}  // namespace

void VcdTrace::write_changes(Levels levels, bool all) {
  for (Levels changed = all ? ALL : levels ^ written_; changed != 0; changed &= changed - 1) {
    const int i = __builtin_ctz(changed);
    writer_.put_char(levels >> i & 1 ? '1' : '0');
    writer_.put_char(code_of(i));
    writer_.put_char('\n');
  }
  written_ = levels;
}

void VcdTrace::put_time(std::uint64_t clock) {
  if (clock == time_written_) return;
  time_written_ = clock;
  // Rounded to the nearest ns from the clock itself: in 64 bits while the
  // product fits (the first two hours at either clock), else in 128.
  constexpr std::uint64_t NS_PER_S = 1000000000u;
  const std::uint64_t ns =
      clock < UINT64_MAX / NS_PER_S
          ? (clock * NS_PER_S + clock_hz_ / 2) / clock_hz_
          : static_cast<std::uint64_t>((static_cast<uint128>(clock) * NS_PER_S + clock_hz_ / 2) / clock_hz_);
  char* at = writer_.room(RecordWriter::DECIMAL_DIGITS + 2);
  *at = '#';
  at = RecordWriter::decimal(at + 1, ns);
  *at = '\n';
  writer_.end(at + 1);
}

void VcdTrace::write_block(std::uint64_t clock, Levels levels) {
  if (!started_) {
    // The first block holds every signal's value at time 0, after all that
    // the machine did at clock 0.
    started_ = true;
    writer_.put("#0\n$dumpvars\n");
    write_changes(levels, true);
    writer_.put("$end\n");
    return;
  }
  if (levels == written_) return;
  put_time(clock);
  write_changes(levels, false);
}

void VcdTrace::advance_to(std::uint64_t clock) {
  if (clock <= block_clock_) return;
  write_block(block_clock_, block_);
  block_clock_ = clock;
  if (inta_pending_) {
    // The pulse lasts one input clock: it falls in a block of its own
    // unless something else changes at that clock.
    if (inta_ends_ < clock) write_block(inta_ends_, block_ & ~INTA);
    block_ &= ~INTA;
    inta_pending_ = false;
  }
}

void VcdTrace::pins(std::uint64_t clock, const Pins& pins) {
  advance_to(clock);
  block_ = levels_of(pins) | (block_ & INTA);
}

void VcdTrace::irq(std::uint64_t clock, int) {
  advance_to(clock);
  block_ |= INTA;
  inta_pending_ = true;
  inta_ends_ = clock + 1;
}

bool VcdTrace::finish(std::uint64_t clock) {
  // The last changes, the fall of a last inta pulse, and the time the
  // machine's time ends, so that a viewer shows the whole of it.
  advance_to(inta_pending_ && inta_ends_ > clock ? inta_ends_ : clock);
  write_block(block_clock_, block_);
  put_time(block_clock_);
  return writer_.flush();
}
