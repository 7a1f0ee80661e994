// Intel 8253 programmable interval timer: counters 0 and 1, modes 0 and 3,
// binary counting, low byte then high byte.
//
// Time is a count of the chip's input clock (CLK, 2.4576 or 1.9968 MHz on
// the PC-9800), uint64 since the machine was created; GATE is tied high.
//
// Timing convention. A count written at clock t is loaded by the CLK edge at
// t and counted down by the following ones:
//   mode 0: OUT goes low at the write (the low byte of the two; writing the
//           low byte also stops the count) and high at t + N, then stays
//           high until the counter is programmed again.
//   mode 3: the first rising edge after a count is written to a stopped
//           counter comes at t + N, then one every N clocks: high for
//           ceil(N/2), low for floor(N/2). A count written while counting
//           takes effect at the next reload, the end of the current half
//           cycle. A count written at the clock of an edge takes effect at
//           the end of the half cycle that edge began.
// A count of 0 stands for 65536. A control word sets OUT high in mode 3 and
// low in mode 0 and stops the counter until a count is written.
//
// OUT pins. The calls that can change an OUT (run_until and write) take the
// listener as an argument: any callable out(counter, clock, level), called
// once per change with the counter (0 or 1), the clock of the edge and the
// new level. Pass the same listener to every call. It is a template argument
// rather than a stored pointer because the machine's wiring is known when it
// is compiled, and during a playback the edges come a few times per sample:
// the wiring inlines into the counting. The listener must not call back into
// the chip.
//
// Edges at a clock at or before the one passed to run_until have happened;
// register accesses come after run_until(now), so an edge at the clock of an
// access is seen before the access. A write never schedules an edge at or
// before its own clock, so once run to a clock the chip stays there until
// time moves on. Each counter's edges reach the listener in clock order; the
// two counters drive different pins and are not interleaved with each other
// (run_until reports counter 0's edges up to the clock, then counter 1's).
//
// Anything else the chip can do (counter 2, modes 1, 2, 4, 5, BCD, one-byte
// access, the latch command, reads) is never used by the player and ends the
// program as an internal error instead of being guessed at.
#pragma once

#include <cstdint>
#include <limits>

class Pit8253 {
 public:
  static constexpr std::uint64_t NEVER = std::numeric_limits<std::uint64_t>::max();
  static constexpr int COUNTERS = 2;

  // Reports every OUT edge at a clock <= until.
  template <class Out>
  void run_until(std::uint64_t until, Out&& out) {
    run_counter(0, until, out);
    run_counter(1, until, out);
  }
  // The same for one counter alone: the other stays where it was.
  template <class Out>
  [[gnu::always_inline]] void run_counter_until(int counter, std::uint64_t until, Out&& out) {
    run_counter(counter, until, out);
  }
  // The counter repeats the square wave it was programmed with: mode 3,
  // counting, OUT high (the next edge falls) and no count waiting for the
  // next reload, so that its edges come every count clocks from now on
  // until it is written again. This is the sample clock between its
  // programming and its end.
  bool repeating_as_programmed(int counter) const {
    const Counter& c = counters_[counter];
    return (c.state == State::mode3_counting || c.state == State::mode3_counting_high_next) && c.out && !c.reload;
  }
  // For a counter repeating as programmed: the clock of its next rise, half
  // a cycle after the fall at next_edge.
  std::uint64_t cycle_rise(int counter) const {
    const Counter& c = counters_[counter];
    return c.next_edge + c.count_low;
  }
  // For a counter repeating as programmed: reports the fall at next_edge and
  // the rise at cycle_rise. The same as run_counter_until(counter, cycle_rise(counter)),
  // without looking at the mode or the reload: a machine's halt does this
  // once per interrupt.
  template <class Out>
  void run_cycle(int counter, Out&& out) {
    Counter& c = counters_[counter];
    out(counter, c.next_edge, false);
    out(counter, c.next_edge + c.count_low, true);
    c.next_edge += c.count;
  }
  // An edge is due at or before clock: run_until(clock) has work to do.
  bool due(std::uint64_t clock) const {
    return counters_[0].next_edge <= clock || counters_[1].next_edge <= clock;
  }

  // A write at clock now to A1 A0 = offset: 0 and 1 the counters, 3 the
  // control word (2, counter 2, is not wired).
  template <class Out>
  [[gnu::always_inline]] void write(int offset, std::uint8_t data, std::uint64_t now, Out&& out) {
    if (offset == 3) {
      write_control(data, now, out);
    } else if (offset < COUNTERS) {
      write_count(offset, data, now, out);
    } else {
      refuse_counter2(data);
    }
  }

  // The chip's state as the data sheet names it, for the machine and tests.
  int mode(int counter) const { return in_mode0(counters_[counter].state) ? 0 : 3; }
  // The count register as last written in full (CR, 0 stands for 65536).
  std::uint16_t count_register(int counter) const { return counters_[counter].cr; }
  bool out(int counter) const { return counters_[counter].out; }
  bool counting(int counter) const {
    const State s = counters_[counter].state;
    return s == State::mode0_counting || s == State::mode3_counting || s == State::mode3_counting_high_next;
  }
  // Clock of the counter's next OUT edge, NEVER when it has none coming.
  std::uint64_t next_edge(int counter) const { return counters_[counter].next_edge; }
  // Clock of the counter's next rising edge of OUT, NEVER when none comes.
  std::uint64_t next_rise(int counter) const {
    const Counter& c = counters_[counter];
    if (c.next_edge == NEVER || !c.out) return c.next_edge;
    // OUT is high, so the next edge falls. Only mode 3 rises again, after
    // the low half of the count in effect from that edge on.
    if (in_mode0(c.state)) return NEVER;
    return c.next_edge + low_half(c.reload ? c.reload : c.count);
  }

 private:
  // The mode, the write flip-flop (whether the next byte written is a
  // count's low or high byte) and whether a count is being counted down, in
  // one field: each byte of a count tests it once and stores it once. Mode
  // 0's states come first. Wider than a byte, as lsb is.
  enum class State : std::uint32_t {
    mode0_stopped,             // mode 0, no count yet since the control word; low byte next
    mode0_counting,            // mode 0, counting; low byte next
    mode0_high_next,           // mode 0, stopped by a count's low byte; high byte next
    mode3_stopped,             // mode 3, no count yet since the control word; low byte next
    mode3_stopped_high_next,   // the same after the low byte; high byte next
    mode3_counting,            // mode 3, counting; low byte next
    mode3_counting_high_next,  // mode 3, counting; high byte next
  };
  static constexpr bool in_mode0(State s) { return s <= State::mode0_high_next; }

  struct Counter {
    State state = State::mode3_stopped;
    bool out = true;
    // The low byte waiting for its high byte. Wider than a byte: a field of
    // a character type may alias any store, so it would be read again after
    // the change recorded between the two bytes.
    std::uint32_t lsb = 0;
    std::uint16_t cr = 0;        // count register, as last written
    std::uint32_t count = 0;      // mode 3: count in effect, 1 to 65536
    std::uint32_t count_low = 0;  // mode 3: its low half, the clocks from a fall to the rise
    std::uint32_t reload = 0;     // mode 3: count waiting for the next half cycle, 0 none
    std::uint64_t next_edge = NEVER;
  };

  // 0 stands for 65536: one less, taken modulo 65536, and one more.
  static constexpr std::uint32_t full_count(std::uint16_t cr) { return ((cr - 1u) & 0xFFFFu) + 1u; }
  static constexpr std::uint32_t high_half(std::uint32_t n) { return (n + 1) / 2; }
  static constexpr std::uint32_t low_half(std::uint32_t n) { return n / 2; }

  template <class Out>
  void set_out(int index, std::uint64_t clock, bool level, Out& out) {
    Counter& c = counters_[index];
    if (c.out == level) return;
    c.out = level;
    out(index, clock, level);
  }

  // One counter's edges up to until. Nothing writes to the chip while this
  // runs, so a count waiting for a reload can only be taken at the first
  // edge. Always inlined: with the counter known, the step is a few
  // instructions on the fields of that counter, and a halt runs it once per
  // counter per sample.
  template <class Out>
  [[gnu::always_inline]] void run_counter(int index, std::uint64_t until, Out& out) {
    Counter& c = counters_[index];
    if (c.next_edge > until) return;
    // Mode 0 is the way of counter 1's edge at every sample of a
    // playback on the speaker; mode 3's loop is laid out after it.
    if (in_mode0(c.state)) [[likely]] {
      // Mode 0, interrupt on terminal count.
      //
      //   write  ___          ________________
      //   OUT       |________|
      //             t        t+N
      //
      // The count runs out: OUT, low while the count ran, rises and
      // stays high; the counter wraps and goes on counting, which
      // nothing can observe without a read.
      const std::uint64_t at = c.next_edge;
      c.next_edge = NEVER;
      c.out = true;
      out(index, at, true);
      return;
    }
    do {
      const std::uint64_t at = c.next_edge;
      // Mode 3, square wave generator.
      //
      //   write  ______         ______         __
      //   OUT          |_______|      |_______|
      //          t     t+ceil  t+N            t+2N
      //
      // Each edge ends a half cycle and reloads the counter, taking a
      // count written meanwhile. A fall whose rise is also due is one
      // step of a whole cycle, both edges reported in order: counter 0
      // falls only to re-arm the 8259A's edge detector, and this halves
      // its steps.
      if (c.reload) {
        take_count(c, c.reload);
        c.reload = 0;
      }
      // OUT changes at every edge of this mode.
      if (c.out) {
        const std::uint64_t rise = at + c.count_low;
        c.out = false;
        out(index, at, false);
        c.next_edge = rise;
        if (rise > until) return;
        c.out = true;
        out(index, rise, true);
        c.next_edge = rise + high_half(c.count);
      } else {
        c.out = true;
        out(index, at, true);
        c.next_edge = at + high_half(c.count);
      }
    } while (c.next_edge <= until);
  }

  // Mode 3: n becomes the count in effect.
  static void take_count(Counter& c, std::uint32_t n) {
    c.count = n;
    c.count_low = low_half(n);
  }

  // Checks a control word against what is emulated; returns its counter.
  static int accept_control(std::uint8_t data);
  [[noreturn]] static void refuse_counter2(std::uint8_t data);
  [[noreturn]] static void refuse_mode3_count_of_one(int index);

  template <class Out>
  void write_control(std::uint8_t data, std::uint64_t now, Out& out) {
    const int index = accept_control(data);
    Counter& c = counters_[index];
    const bool mode3 = (data >> 1 & 7) == 3;  // M2 M1 M0: 0 or 3
    c.state = mode3 ? State::mode3_stopped : State::mode0_stopped;
    c.reload = 0;
    c.next_edge = NEVER;
    set_out(index, now, mode3, out);
  }

  template <class Out>
  [[gnu::always_inline]] void write_count(int index, std::uint8_t data, std::uint64_t now, Out& out) {
    Counter& c = counters_[index];
    // Mode 0's states first, as tests in the order of a playback's writes:
    // a switch would jump through a table.
    if (c.state <= State::mode0_counting) [[likely]] {
      // The first byte of a new count stops mode 0 and drives OUT low.
      c.state = State::mode0_high_next;
      c.lsb = data;
      c.next_edge = NEVER;
      set_out(index, now, false, out);
    } else if (c.state == State::mode0_high_next) {
      // Mode 0 needs no count in effect: its one edge is at next_edge.
      c.state = State::mode0_counting;
      c.next_edge = now + complete_count(c, data);
    } else if (c.state == State::mode3_stopped || c.state == State::mode3_counting) {
      c.state =
          c.state == State::mode3_counting ? State::mode3_counting_high_next : State::mode3_stopped_high_next;
      c.lsb = data;
    } else if (c.state == State::mode3_stopped_high_next) {
      // OUT is high since the control word: the first edge falls.
      const std::uint32_t n = complete_mode3_count(c, data, index);
      c.state = State::mode3_counting;
      take_count(c, n);
      c.next_edge = now + high_half(n);
    } else {
      c.state = State::mode3_counting;
      c.reload = complete_mode3_count(c, data, index);
    }
  }
  // The high byte completes the count register; returns the count, 1 to
  // 65536.
  static std::uint32_t complete_count(Counter& c, std::uint8_t msb) {
    c.cr = static_cast<std::uint16_t>(c.lsb | msb << 8);
    return full_count(c.cr);
  }
  static std::uint32_t complete_mode3_count(Counter& c, std::uint8_t msb, int index) {
    const std::uint32_t n = complete_count(c, msb);
    // A count of 1 in mode 3 would give a low half of no clocks at all;
    // the data sheets of the later 8254 call it illegal.
    if (n == 1) refuse_mode3_count_of_one(index);
    return n;
  }

  Counter counters_[COUNTERS];
};
