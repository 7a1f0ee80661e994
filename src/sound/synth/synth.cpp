// Band-limited steps, blip_buf style: each change adds its band-limited
// step's per-sample increments to a buffer of integers, and reading runs a
// sum over the buffer. Integers keep it exact: every step's increments add
// up to exactly its size, so the running sum returns to the true level after
// any number of steps and never drifts. The sum is kept in wrapping unsigned
// arithmetic; single slots may wrap when many steps pile up, but the running
// sum stays well inside 32 bits (the level times STEP_UNIT times the
// kernel's overshoot), so the wrapped partial sums come out right.
#include "sound/synth/synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <numbers>
#include <numeric>
#include <stdexcept>

#include "sound/synth/step_kernel.h"
#include "sound/synth/step_rows.h"
#include "sound/synth/step_window.h"

using step_window::Window;

namespace {

__extension__ typedef unsigned __int128 uint128;

// The high 64 bits of a * b. WebAssembly multiplies 64 bits to 64, and a
// 128-bit product is a call into the compiler's library there; four
// products of the 32-bit halves, inline, give the same bits.
[[gnu::always_inline]] inline std::uint64_t mul_high(std::uint64_t a, std::uint64_t b) {
#if defined(__wasm__)
  const std::uint64_t a_lo = a & 0xFFFFFFFFu, a_hi = a >> 32, b_lo = b & 0xFFFFFFFFu, b_hi = b >> 32;
  const std::uint64_t lo_lo = a_lo * b_lo, hi_lo = a_hi * b_lo, lo_hi = a_lo * b_hi, hi_hi = a_hi * b_hi;
  const std::uint64_t middle = (lo_lo >> 32) + (hi_lo & 0xFFFFFFFFu) + lo_hi;
  return hi_hi + (hi_lo >> 32) + (middle >> 32);
#else
  return static_cast<std::uint64_t>((static_cast<uint128>(a) * b) >> 64);
#endif
}

// The DC blocker's corner. Low enough to leave the bass of a 1 kHz-sampled
// wave alone, high enough to settle a change of the resting level quickly.
constexpr double DC_CORNER_HZ = 20.0;

// The sample of an empty window: past every output sample by more than
// STEP_SPAN even in wrapping arithmetic, as a sample is at most its clock
// and clocks stay below LineChange::CLOCK_LIMIT.
constexpr std::uint64_t NO_SAMPLE = std::uint64_t{1} << 63;
static_assert(LineChange::CLOCK_LIMIT < NO_SAMPLE / 2);

// Buffer slots for a count of samples. A size_t may be 32 bits: a count
// whose slots it cannot address is a buffer no target could allocate.
std::size_t slot_count(std::uint64_t samples) {
  if (samples > std::numeric_limits<std::size_t>::max() / sizeof(std::uint32_t) - STEP_SPAN) throw std::bad_alloc();
  return static_cast<std::size_t>(samples);
}

static_assert(STEP_ALIGN * sizeof(std::uint32_t) == 32);

bool has_avx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace

[[gnu::always_inline]] inline Synth::Position Synth::position_of(std::uint64_t clock, std::uint64_t rate_step,
                                                                  std::uint64_t den, std::uint64_t reciprocal) {
  // Exact clock * rate / clock_hz by multiplying with a reciprocal: the
  // estimate is at most one short, and the remainder says when.
  std::uint64_t num = clock * rate_step;
  std::uint64_t q = mul_high(num, reciprocal);
  std::uint64_t r = num - q * den;
  if (r >= den) {
    ++q;
    r -= den;
  }
  return {q, r};
}

[[gnu::always_inline]] inline Synth::Position Synth::position(std::uint64_t clock) const {
  return position_of(clock, rate_step_, phase_den_, reciprocal_);
}

std::uint64_t Synth::samples_for(std::uint64_t clock) const {
  Position p = position(clock);
  return p.sample + (p.rest != 0);
}

void Synth::make_room(std::int64_t start) {
  if (start < 0) throw std::logic_error("Synth: a change before the rendered time");
  resize_buffer(std::max(slot_count(static_cast<std::uint64_t>(start)) + STEP_SPAN, 2 * buffer_.size()));
}

void Synth::resize_buffer(std::size_t slots) {
  buffer_.resize(slots, 0);
  step_room_ = slots - STEP_SPAN + 1;
}

void Synth::make_room_for(std::uint64_t clock) {
  make_room(static_cast<std::int64_t>(position(clock).sample) - STEP_LEAD - base_);
}

// The batch step paths: a table of the rate's exact phases, rows blended
// once (step_rows.h), or rows blended at each step. Each body is written
// once, inlined into a function built for the baseline and one built for
// AVX2.
struct Synth::Steps {
  enum class Path { exact, rows, blended };

  // A batch of changes. The level bookkeeping is that of speaker() and
  // dac(); each step goes into the window instead of the buffer. A step
  // that does not fit empties the window first, since growing moves the
  // buffer.
  //
  // What a step reads and changes is copied into the batch, a local object
  // whose members the compiler keeps in registers: the window's stores go
  // through byte copies, which could alias any field of the synthesis, so
  // its fields themselves would be read again at every change. They are
  // written back at the end, and before the buffer grows.
  template <Path PATH>
  struct Batch {
    Synth& s;
    bool high = s.speaker_high_;
    int dac_level = s.dac_level_;
    std::size_t used = s.used_;
    // A step at this sample starts at slot 0.
    const std::uint64_t first_sample = static_cast<std::uint64_t>(s.base_ + STEP_LEAD);
    std::uint64_t room = s.step_room_;
    const std::uint64_t rate_step = s.rate_step_, den = s.phase_den_, reciprocal = s.reciprocal_;
    const std::int32_t* const swings = s.swings_;
    const std::int32_t* const deltas = s.deltas_;
    const std::int32_t* const slopes = s.slopes_;
    const std::uint64_t interp_scale = s.interp_scale_;
    std::int32_t* const speaker_rows = s.rows_ ? s.rows_->speaker() : nullptr;
    std::int32_t* const dac_rows = s.rows_ ? s.rows_->dac() : nullptr;
    std::uint8_t* const speaker_made = s.rows_ ? s.rows_->speaker_made() : nullptr;
    std::uint8_t* const dac_made = s.rows_ ? s.rows_->dac_made() : nullptr;
    const StepTable& table = *s.table_;
    Window w{s.buffer_.data()};
    // The sample of a step whose row starts at the window's first slot.
    std::uint64_t window_sample = NO_SAMPLE;

    // The batch's levels and reach back into the synthesis.
    [[gnu::always_inline]] void save() {
      s.speaker_high_ = high;
      s.dac_level_ = dac_level;
      s.used_ = used;
    }

    // The row of remainder rest in rows (times scale), blended now if no
    // step had it before.
    [[gnu::always_inline]] std::int32_t* blended_row(std::int32_t* rows, std::uint8_t* made, std::int32_t scale,
                                                     std::uint64_t rest) {
      std::int32_t* row = rows + padded_row(static_cast<std::size_t>(rest));
      if (!made[rest]) [[unlikely]] {
        blend_row(table, interp_scale, rest, scale, row);
        made[rest] = 1;
      }
      return row;
    }

    // Puts the window over the step at clock; returns the position's
    // remainder, and in shift where the row starts within its block. A row
    // that starts in the window's first block lies inside the window, which
    // was placed in the buffer and at or after the rendered time: for the
    // ~15 steps on the beeper that share a window, that is the only test.
    // Before the window moves come the tests for a step before the rendered
    // time (start < 0, huge as unsigned) and past the buffer's end. The
    // slots a window touches end before block + STEP_SPAN, inside the buffer
    // by the room test, and that bound is all emit() needs of used.
    [[gnu::always_inline]] std::uint64_t place(std::uint64_t clock, std::size_t& shift) {
      const Position p = position_of(clock, rate_step, den, reciprocal);
      const std::uint64_t offset = p.sample - window_sample;  // tested in 64 bits: a size_t may be 32
      shift = static_cast<std::size_t>(offset);
      if (offset >= STEP_ALIGN) [[unlikely]] {
        const std::uint64_t start = p.sample - first_sample;
        if (start >= room) [[unlikely]] {
          w.flush();
          save();
          s.make_room_for(clock);
          room = s.step_room_;
          w.slots = s.buffer_.data();
        }
        shift = static_cast<std::size_t>(start & (STEP_ALIGN - 1));
        const std::size_t block = static_cast<std::size_t>(start) - shift;  // start < room: a slot
        w.move_to(block);
        window_sample = p.sample - shift;
        used = std::max(used, block + STEP_SPAN);
      }
      return p.rest;
    }

    [[gnu::always_inline]] void dac_step(LineChange change) {
      const int level = static_cast<int>(change.level()) - 128;
      if (level == dac_level) return;
      const std::int32_t delta = level - dac_level;
      dac_level = level;
      std::size_t shift;
      const std::uint64_t rest = place(change.clock(), shift);
      if constexpr (PATH == Path::exact) {
        w.add_scaled(deltas + padded_row(rest) - shift, delta);
      } else if constexpr (PATH == Path::rows) {
        w.add_scaled(blended_row(dac_rows, dac_made, 1, rest) - shift, delta);
      } else {
        const InterpPoint at = interp_point(rest, interp_scale);
        w.add_blended(deltas + at.row - shift, slopes + at.row - shift, at.fraction, delta);
      }
    }

    // The speaker going to high, the level it now has, at clock. high is
    // set first, for place()'s save before the buffer grows.
    [[gnu::always_inline]] void speaker_step(std::uint64_t clock) {
      const bool to_high = high;
      std::size_t shift;
      const std::uint64_t rest = place(clock, shift);
      if constexpr (PATH == Path::exact) {
        w.add(swings + padded_row(2 * rest + to_high) - shift);
      } else if constexpr (PATH == Path::rows) {
        const std::int32_t* row = blended_row(speaker_rows, speaker_made, SPEAKER_SWING, rest) - shift;
        if (to_high)
          w.subtract(row);
        else
          w.add(row);
      } else {
        const InterpPoint at = interp_point(rest, interp_scale);
        if (to_high)
          w.add_blended_shifted<true>(deltas + at.row - shift, slopes + at.row - shift, at.fraction, SPEAKER_SWING_SHIFT);
        else
          w.add_blended_shifted<false>(deltas + at.row - shift, slopes + at.row - shift, at.fraction, SPEAKER_SWING_SHIFT);
      }
    }

    // A playback moves one line. The printer port's latch takes a new
    // value at each interrupt. The speaker falls at each interrupt (the
    // handler's write of counter 1's low byte) and rises when counter 1
    // runs out, and the machine hands its records over at interrupts: a
    // batch is, nearly always, whole pairs of a rise and a fall, the
    // speaker low before each. The latch's runs and the pairs have a loop
    // each. In the pairs' the levels are constants, with no test or
    // bookkeeping of them, and a fall's packed word is its clock. Anything
    // else (a repeat, another nonzero level for high, a pair split between
    // batches) goes the general way, one record at a time, with the level
    // in high.
    [[gnu::always_inline]] void run(const LineChange* c, const LineChange* end) {
      constexpr std::uint64_t RISE = LineChange::SPEAKER_RISE;
      for (;;) {
        for (; c != end && c->line() == LineChange::dac; ++c) dac_step(*c);
        if (!high) {
          for (; end - c >= 2; c += 2) {
            const std::uint64_t rise = c[0].bits() ^ RISE, fall = c[1].bits();
            if ((rise | fall) >> LineChange::CLOCK_BITS) break;
            high = true;
            speaker_step(rise);
            high = false;
            speaker_step(fall);
          }
        }
        if (c == end) break;
        // A speaker record that is no pair's; a DAC record goes back to its
        // loop.
        if (c->line() == LineChange::speaker) {
          const bool to_high = c->level() != 0;
          if (to_high != high) {
            high = to_high;
            speaker_step(c->clock());
          }
          ++c;
        }
      }
      w.flush();
      save();
    }
  };

  template <Path PATH>
  [[gnu::always_inline]] static void apply(Synth& s, const LineChange* c, const LineChange* end) {
    Batch<PATH>{s}.run(c, end);
  }

  template <Path PATH>
  static void apply_base(Synth& s, const LineChange* c, const LineChange* end) {
    apply<PATH>(s, c, end);
  }
#if defined(__x86_64__) && defined(__GNUC__)
  template <Path PATH>
  [[gnu::target("avx2")]] static void apply_wide(Synth& s, const LineChange* c, const LineChange* end) {
    apply<PATH>(s, c, end);
  }
#endif

  template <Path PATH>
  static Apply path(bool wide) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (wide) return apply_wide<PATH>;
#else
    (void)wide;
#endif
    return apply_base<PATH>;
  }
  static void choose(Synth& s, bool wide) {
    s.apply_ = s.exact_ ? path<Path::exact>(wide) : s.rows_ ? path<Path::rows>(wide) : path<Path::blended>(wide);
  }
};

Synth::Synth(std::uint32_t clock_hz, std::uint32_t rate, double gain, VectorUnit unit) {
  if (rate < 1000 || rate > clock_hz) throw std::invalid_argument("Synth: rate must be between 1000 Hz and the clock rate");
  if (!(gain > 0.0 && gain < 1e6)) throw std::invalid_argument("Synth: gain must be positive and below 10^6");
  rate_ = rate;
  wide_ = unit == VectorUnit::best;
  std::uint64_t common = std::gcd(clock_hz, rate);
  phase_den_ = clock_hz / common;
  rate_step_ = rate / common;
  reciprocal_ = ~std::uint64_t{0} / phase_den_;
  exact_ = phase_den_ <= STEP_MAX_EXACT_PHASES;
  if (exact_) {
    table_ = step_table(static_cast<int>(phase_den_));
  } else {
    table_ = step_table(STEP_INTERP_PHASES);
    interp_scale_ = interp_scale(phase_den_);
    if (phase_den_ <= STEP_MAX_BLENDED_ROWS) rows_ = std::make_unique<BlendedRows>(phase_den_);
  }
  // The blocker runs in integers: its pole is 1 - leak / 2^32.
  const double ideal_pole = std::exp(-2.0 * std::numbers::pi * DC_CORNER_HZ / rate);
  const std::int64_t leak = std::llround((1.0 - ideal_pole) * 4294967296.0);
  const double pole = 1.0 - static_cast<double>(leak) / 4294967296.0;
  // A playback moves one line while the other stands still: the speaker
  // swings 256 units (+-128), the DAC 255. The blocker removes any offset,
  // the standing line's included, so 128 units times the peak bounds every
  // output of either line. Both lines moving at once could reach twice
  // that; the player never does it, and saturation keeps it from wrapping.
  scale_ = gain * 32767.0 / (128.0 * step_worst_peak(*table_, pole));
  // Output = blocked level * out_mul / 2^40, rounded half up.
  const std::int64_t out_mul = std::max<std::int64_t>(1, std::llround(scale_ * 1099511627776.0));
  // The blocked levels whose rounded outputs are the 16-bit extremes:
  // clamping to them is the saturation, and keeps the product in range.
  const std::int64_t half = std::int64_t{1} << 39;
  const std::int64_t level_high = ((std::int64_t{32768} << 40) - half - 1) / out_mul;
  const std::int64_t level_low = -(((std::int64_t{32768} << 40) + half) / out_mul);
  output_ = OutputStage(leak, out_mul, level_low, level_high, STEP_LEAD);
  resize_buffer(4096);
  swings_ = table_->swings.data();
  deltas_ = table_->deltas.data();
  slopes_ = table_->slopes.data();
  Steps::choose(*this, unit == VectorUnit::best && has_avx2());
  // The kernel reaches STEP_LEAD samples before a step at clock 0; those
  // samples run through the sum and the blocker but are not output.
  base_ = -STEP_LEAD;
}

Synth::~Synth() = default;

// The lead's samples, before first, run through the sum and the blocker as
// those before sample 0 do; nothing has changed in them.
void Synth::start_at(std::uint64_t first) { base_ = static_cast<std::int64_t>(first) - STEP_LEAD; }

std::size_t Synth::finished(std::int64_t end) {
  if (end <= base_) return 0;
  const std::size_t count = slot_count(static_cast<std::uint64_t>(end - base_));
  if (count > buffer_.size()) resize_buffer(count);
  return count;
}

void Synth::drop_finished(std::size_t count) {
  std::size_t keep = used_ > count ? used_ - count : 0;
  std::memmove(buffer_.data(), buffer_.data() + count, keep * sizeof(buffer_[0]));
  std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(keep),
            buffer_.begin() + static_cast<std::ptrdiff_t>(used_), 0u);
  used_ = keep;
  base_ += static_cast<std::int64_t>(count);
}

void Synth::emit(std::int64_t end, std::vector<std::int16_t>& out) {
  const std::size_t count = finished(end);
  if (count == 0) return;
  output_.run(buffer_.data(), count, out);
  drop_finished(count);
}

void Synth::render(std::uint64_t clock, std::vector<std::int16_t>& out) {
  emit(static_cast<std::int64_t>(position(clock).sample) - STEP_LEAD, out);
}

void Synth::finish(std::uint64_t clock, std::vector<std::int16_t>& out) {
  emit(static_cast<std::int64_t>(samples_for(clock)), out);
}

double Synth::output_per_level() const { return scale_ * 256.0 * STEP_UNIT; }
int Synth::phases() const { return table_->phases; }
bool Synth::exact_phases() const { return exact_; }
