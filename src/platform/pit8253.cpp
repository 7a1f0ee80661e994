#include "platform/pit8253.h"

#include "platform/fault.h"

namespace {
// Control word fields (SC1 SC0 RW1 RW0 M2 M1 M0 BCD).
constexpr int control_counter(std::uint8_t cw) { return cw >> 6; }
constexpr int control_access(std::uint8_t cw) { return (cw >> 4) & 3; }
constexpr int control_mode(std::uint8_t cw) { return (cw >> 1) & 7; }
constexpr bool control_bcd(std::uint8_t cw) { return cw & 1; }

constexpr int ACCESS_LATCH = 0;
constexpr int ACCESS_LSB_MSB = 3;

constexpr std::uint32_t full_count(std::uint16_t cr) { return cr == 0 ? 65536u : cr; }
constexpr std::uint32_t high_half(std::uint32_t n) { return (n + 1) / 2; }
constexpr std::uint32_t low_half(std::uint32_t n) { return n / 2; }
}  // namespace

Pit8253::Pit8253() = default;

void Pit8253::set_out_callback(int counter, OutChanged callback, void* context) {
  counters_[counter].callback = callback;
  counters_[counter].context = context;
}

void Pit8253::run_until(std::uint64_t until) {
  while (next_edge_ <= until) step_earliest();
}

void Pit8253::set_out(Counter& c, std::uint64_t clock, bool level) {
  if (c.out == level) return;
  c.out = level;
  if (c.callback) c.callback(c.context, clock, level);
}

std::uint64_t Pit8253::next_rise(int counter) const {
  const Counter& c = counters_[counter];
  if (c.next_edge == NEVER || !c.out) return c.next_edge;
  // OUT is high, so the next edge falls. Only mode 3 rises again, after the
  // low half of the count in effect from that edge on.
  if (c.mode != 3) return NEVER;
  return c.next_edge + low_half(c.reload ? c.reload : c.count);
}

void Pit8253::step_earliest() {
  Counter& c = counters_[0].next_edge <= counters_[1].next_edge ? counters_[0] : counters_[1];
  const std::uint64_t at = c.next_edge;
  switch (c.mode) {
    case 0:
      // Mode 0, interrupt on terminal count.
      //
      //   write  ___          ________________
      //   OUT       |________|
      //             t        t+N
      //
      // The count runs out: OUT rises and stays high; the counter wraps and
      // goes on counting, which nothing can observe without a read.
      c.next_edge = NEVER;
      set_out(c, at, true);
      break;
    case 3:
      // Mode 3, square wave generator.
      //
      //   write  ______         ______         __
      //   OUT          |_______|      |_______|
      //          t     t+ceil  t+N            t+2N
      //
      // Each edge ends a half cycle and reloads the counter, taking a count
      // written meanwhile.
      if (c.reload) {
        c.count = c.reload;
        c.reload = 0;
      }
      set_out(c, at, !c.out);
      c.next_edge = at + (c.out ? high_half(c.count) : low_half(c.count));
      break;
  }
  update_next_edge();
}

void Pit8253::refuse_counter2(std::uint8_t data) {
  machine_fault("internal error: 8253 counter 2 is not wired in this machine (write %02x)", data);
}

void Pit8253::write_control(std::uint8_t data, std::uint64_t now) {
  const int index = control_counter(data);
  if (index >= COUNTERS)
    machine_fault("internal error: 8253 control word %02x selects counter %d, which is not emulated", data,
                  index);
  if (control_access(data) == ACCESS_LATCH)
    machine_fault("internal error: 8253 control word %02x is a counter latch command, which is not emulated",
                  data);
  if (control_access(data) != ACCESS_LSB_MSB)
    machine_fault("internal error: 8253 control word %02x asks for one-byte access, which is not emulated",
                  data);
  const int mode = control_mode(data);
  if (mode != 0 && mode != 3)
    machine_fault("internal error: 8253 control word %02x asks for mode %d, which is not emulated", data,
                  mode);
  if (control_bcd(data))
    machine_fault("internal error: 8253 control word %02x asks for BCD counting, which is not emulated", data);

  Counter& c = counters_[index];
  c.mode = mode;
  c.counting = false;
  c.msb_next = false;
  c.reload = 0;
  c.next_edge = NEVER;
  update_next_edge();
  set_out(c, now, mode == 3);
}

void Pit8253::write_count(int index, std::uint8_t data, std::uint64_t now) {
  Counter& c = counters_[index];
  if (!c.msb_next) {
    c.lsb = data;
    c.msb_next = true;
    if (c.mode == 0) {
      // The first byte of a new count stops mode 0 and drives OUT low.
      c.counting = false;
      c.next_edge = NEVER;
      update_next_edge();
      set_out(c, now, false);
    }
    return;
  }
  c.msb_next = false;
  c.cr = static_cast<std::uint16_t>(c.lsb | (data << 8));
  const std::uint32_t n = full_count(c.cr);
  if (c.mode == 0) {
    c.count = n;
    c.counting = true;
    c.next_edge = now + n;
  } else {
    // A count of 1 in mode 3 would give a low half of no clocks at all; the
    // data sheets of the later 8254 call it illegal.
    if (n == 1) machine_fault("internal error: 8253 counter %d: a count of 1 in mode 3 is not emulated", index);
    if (c.counting) {
      c.reload = n;
    } else {
      c.count = n;
      c.counting = true;
      c.next_edge = now + high_half(n);  // OUT is high since the control word
    }
  }
  update_next_edge();
}
