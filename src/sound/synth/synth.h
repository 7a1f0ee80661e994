// Band-limited synthesis of the machine's two analogue lines.
//
// Input: level changes at exact timer input clocks. Output: signed 16-bit
// mono samples at the output rate, band-limited, DC-blocked, saturated.
// Output sample n stands for the instant n / rate seconds after clock 0.
//
// Levels: the speaker is +0.5 when low and -0.5 when high; the DAC is
// (latch - 128) / 256; the two are summed. At clock 0 the speaker is low
// and the latch 0x80 (a sum of 0.5) and the output starts settled there.
// Each change becomes a band-limited step (an integrated windowed sinc,
// within 0.13 dB of flat to 0.375 of the rate, 103 dB down from 0.625 of
// it on: 18 and 30 kHz at 48 kHz), followed by a DC blocker with its corner
// at 20 Hz. The output is scaled so that no sequence of valid levels on one
// line, the other standing still (as in every playback), can clip: a level
// of 0.5 maps to 32767 / peak, where peak (2.65 at 48 kHz) is the most the
// kernel and the blocker together can reach for levels within [-1, 1]. A
// full-scale wave (amplitude 0.5) thus peaks near -8.5 dBFS. Both lines
// moving at once can go past full scale and saturate.
//
// Limits: rate in [1000, clock_hz], gain in (0, 10^6), else
// std::invalid_argument; clock * (rate / gcd(clock_hz, rate)) must fit 64
// bits (with the machine's clocks and 192 kHz, more than a year of time).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "sound/line_change.h"
#include "sound/synth/output_stage.h"

struct StepTable;
class BlendedRows;

class Synth {
 public:
  // Which vector unit the step path is built for: the best this processor
  // has (AVX2 where present), or the x86-64 baseline. Both give the same
  // samples bit for bit; the choice exists so that tests can run both.
  enum class VectorUnit { best, baseline };

  // clock_hz: timer input clocks per second; rate: output samples per second.
  // gain multiplies the no-clip scale; above 1 loud passages saturate at
  // 16 bits instead of wrapping.
  Synth(std::uint32_t clock_hz, std::uint32_t rate, double gain = 1.0, VectorUnit unit = VectorUnit::best);
  ~Synth();
  Synth(const Synth&) = delete;
  Synth& operator=(const Synth&) = delete;

  // The output through the machine's speaker (sound/speaker_filter.h):
  // every level in this synthesis goes through band before it is scaled.
  // Before the first render; an empty band is the line itself.
  void pass_through(const SpeakerBand& band) { output_.pass_through(band, rate_, wide_); }
  // A synthesis that starts late: its first output sample is sample
  // `first`, with nothing changing before it, so that its samples line up
  // with those of one started at clock 0 that has output first samples.
  // Before the first change or render.
  void start_at(std::uint64_t first);

  // Line changes, in order: the speaker going high (level 1) or low, the
  // printer latch taking a new value. Clocks never go back past the clock
  // of the last render() (std::logic_error: the samples are out already); a
  // repeat of the present level adds nothing. The way the machine's changes
  // reach the synthesis is a batch at a time: a batch keeps the rows it
  // adds in registers and writes each output block once. Any split into
  // batches gives the same samples, bit for bit.
  void apply(std::span<const LineChange> changes) { apply_(*this, changes.data(), changes.data() + changes.size()); }
  // One change, for tools and tests: a batch of one.
  void speaker(std::uint64_t clock, bool high) {
    const LineChange change(clock, LineChange::speaker, high);
    apply({&change, 1});
  }
  void dac(std::uint64_t clock, std::uint8_t latch) {
    const LineChange change(clock, LineChange::dac, latch);
    apply({&change, 1});
  }

  // Appends to out every output sample that no change at or after clock can
  // alter any more (all but the STEP_LEAD = 10 samples before the sample
  // at clock). Calling it at other clocks in between gives the same samples
  // in total, bit for bit.
  void render(std::uint64_t clock, std::vector<std::int16_t>& out);
  // The machine's time ends at clock: appends the remaining samples, so that
  // the whole output holds samples_for(clock) samples. Nothing may follow.
  void finish(std::uint64_t clock, std::vector<std::int16_t>& out);
  // Output samples that cover clocks [0, clock): ceil(clock * rate / clock_hz).
  std::uint64_t samples_for(std::uint64_t clock) const;

  // Output units (16-bit steps) per unit of summed level, for measurements:
  // a settled full-scale sine of amplitude 0.5 comes out at about
  // 0.5 * output_per_level() (times the passband gain).
  double output_per_level() const;
  // Sub-sample phases of the step table in use, and whether they are the
  // rate's exact phases (clock_hz / gcd(clock_hz, rate) of them) rather than
  // an interpolated grid.
  int phases() const;
  bool exact_phases() const;

 private:
  struct Position {
    std::uint64_t sample;  // floor(clock * rate / clock_hz)
    std::uint64_t rest;    // the remainder, in 1 / (clock_hz / gcd) of a sample
  };
  Position position(std::uint64_t clock) const;
  // The same from the position's constants, which a batch keeps in locals.
  static Position position_of(std::uint64_t clock, std::uint64_t rate_step, std::uint64_t den,
                              std::uint64_t reciprocal);
  // The batch path, chosen once by the constructor for the table (exact
  // phases, rows blended once, or rows blended at each step) and the vector
  // unit, so that a batch pays one well-predicted indirect call and no test
  // of either. A speaker step is a whole swing up (low) or down (high); a
  // DAC step is delta level units.
  struct Steps;
  using Apply = void (*)(Synth&, const LineChange* begin, const LineChange* end);
  // Grows the buffer for a step at clock; std::logic_error for one before
  // the rendered time.
  void make_room_for(std::uint64_t clock);
  void make_room(std::int64_t start);
  void resize_buffer(std::size_t slots);
  // The samples before end, which no change can alter any more: finished()
  // counts them (0 when there are none), drop_finished() removes their
  // slots once they have been taken out.
  std::size_t finished(std::int64_t end);
  void drop_finished(std::size_t count);
  void emit(std::int64_t end, std::vector<std::int16_t>& out);

  Apply apply_ = nullptr;
  std::shared_ptr<const StepTable> table_;
  const std::int32_t* swings_ = nullptr;  // table_'s rows, exact phases
  const std::int32_t* deltas_ = nullptr;  // and times 1, either table
  const std::int32_t* slopes_ = nullptr;  // table_'s slopes, interpolated phases
  std::unique_ptr<BlendedRows> rows_;     // interpolated phases, few enough to keep their rows
  bool exact_ = true;
  std::uint64_t rate_step_ = 0;   // rate / gcd: position numerator per clock
  std::uint64_t phase_den_ = 0;   // clock_hz / gcd: exact phases per sample
  std::uint64_t reciprocal_ = 0;  // floor((2^64 - 1) / phase_den_)
  std::uint64_t interp_scale_ = 0;  // interp_scale(phase_den_) (step_rows.h)
  double scale_ = 0;              // output units per STEP_UNIT of blocked level
  std::uint32_t rate_ = 0;        // output samples per second
  bool wide_ = true;              // VectorUnit::best
  OutputStage output_{0, 1, 0, 0, 0};  // set by the constructor

  bool speaker_high_ = false;  // low (+0.5) at clock 0
  int dac_level_ = 0;          // latch 0x80, in 1/256 of a level

  // buffer_[i] collects the increments of output sample base_ + i; no slot
  // from used_ on has been touched by a step (the window's reach bounds it).
  // Slot 0 is aligned to STEP_ALIGN slots (32 bytes), which the step rows
  // rely on.
  static constexpr std::size_t BUFFER_ALIGN_BYTES = 32;
  template <class T>
  struct AlignedAllocator {
    using value_type = T;
    static constexpr std::align_val_t ALIGN{BUFFER_ALIGN_BYTES};
    AlignedAllocator() = default;
    template <class U>
    AlignedAllocator(const AlignedAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), ALIGN)); }
    void deallocate(T* p, std::size_t) { ::operator delete(p, ALIGN); }
    bool operator==(const AlignedAllocator&) const { return true; }
  };
  std::vector<std::uint32_t, AlignedAllocator<std::uint32_t>> buffer_;
  std::int64_t base_ = 0;      // may start below 0: see the constructor
  std::size_t used_ = 0;
  std::size_t step_room_ = 0;  // buffer_.size() - STEP_SPAN + 1: a row starting below fits
};
