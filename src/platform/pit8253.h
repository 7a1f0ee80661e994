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
// Edges at a clock at or before the one passed to run_until have happened;
// register accesses come after run_until(now), so an edge at the clock of an
// access is seen before the access.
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

  // OUT of a counter changed to level at clock. A plain function pointer:
  // the machine glue is the one listener, and this runs on the hot path.
  using OutChanged = void (*)(void* context, std::uint64_t clock, bool level);

  Pit8253();
  void set_out_callback(int counter, OutChanged callback, void* context);

  // Reports every OUT edge at a clock <= until, in clock order (counter 0
  // before counter 1 at the same clock).
  void run_until(std::uint64_t until);
  // An edge is due at or before clock: run_until(clock) has work to do.
  bool due(std::uint64_t clock) const { return next_edge_ <= clock; }

  // A write at clock now to A1 A0 = offset: 0 and 1 the counters, 3 the
  // control word (2, counter 2, is not wired).
  void write(int offset, std::uint8_t data, std::uint64_t now) {
    if (offset == 3) {
      write_control(data, now);
    } else if (offset < COUNTERS) {
      write_count(offset, data, now);
    } else {
      refuse_counter2(data);
    }
  }

  // The chip's state as the data sheet names it, for the machine and tests.
  int mode(int counter) const { return counters_[counter].mode; }
  // The count register as last written in full (CR, 0 stands for 65536).
  std::uint16_t count_register(int counter) const { return counters_[counter].cr; }
  bool out(int counter) const { return counters_[counter].out; }
  bool counting(int counter) const { return counters_[counter].counting; }
  // Clock of the counter's next OUT edge, NEVER when it has none coming.
  std::uint64_t next_edge(int counter) const { return counters_[counter].next_edge; }
  // Clock of the counter's next rising edge of OUT, NEVER when none comes.
  std::uint64_t next_rise(int counter) const;

 private:
  struct Counter {
    int mode = 3;
    bool out = true;
    bool counting = false;       // a count is loaded and being counted down
    bool msb_next = false;       // write flip-flop: the next byte is the high one
    std::uint8_t lsb = 0;        // low byte waiting for its high byte
    std::uint16_t cr = 0;        // count register, as last written
    std::uint32_t count = 0;     // count in effect, 1 to 65536
    std::uint32_t reload = 0;    // mode 3: count waiting for the next half cycle, 0 none
    std::uint64_t next_edge = NEVER;
    OutChanged callback = nullptr;
    void* context = nullptr;
  };

  void step_earliest();
  void set_out(Counter& c, std::uint64_t clock, bool level);
  void write_control(std::uint8_t data, std::uint64_t now);
  [[noreturn]] static void refuse_counter2(std::uint8_t data);
  void write_count(int index, std::uint8_t data, std::uint64_t now);
  void update_next_edge() {
    next_edge_ = counters_[0].next_edge < counters_[1].next_edge ? counters_[0].next_edge
                                                                 : counters_[1].next_edge;
  }

  Counter counters_[COUNTERS];
  std::uint64_t next_edge_ = NEVER;  // earliest next_edge of the counters
};
