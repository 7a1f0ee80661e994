// The band-limited synthesis on random sequences of line changes.
//
// Input: a settings byte, then operations, read until the input ends or
// LIMIT_CHANGES changes are made; the clock stops at LIMIT_CLOCKS, or
// sooner where that would be more than LIMIT_SAMPLES samples. Settings: bit 0 the clock (2.4576 or 1.9968 MHz), bits
// 1-3 the output rate (RATES: exact-phase tables and interpolated ones),
// bits 4-5 the gain (GAINS), bits 6-7 the lines that move (the speaker
// only, the DAC only, or both). An operation byte holds its kind in the top
// three bits and an argument in the low five; a gap moves the clock on, and
// the changes come in clock order:
//   0  a gap of arg clocks, then the speaker turns over
//   1  a gap of arg >> 1, then the speaker is set to arg & 1
//   2  a gap of arg, then the latch is set to the next byte
//   3  a gap of arg >> 1, then the latch is set to 0x00 or 0xFF by arg & 1
//   4  a gap of arg << 8 | the next byte
//   5  a gap of arg << 16 | the next two bytes
//   6  a burst of arg % 16 + 2 changes at one clock, one byte each: the
//      line by bit 0 when both move, the speaker's level by bit 1, the
//      latch the byte
//   7  arg bit 2: a gap of 16 times the next byte; then bit 0 ends a batch
//      and bit 1 renders at the clock (which ends a batch too)
// When only one line moves, the kinds of the other change this one instead:
// a turn of the speaker inverts the latch, a set of the speaker sets it to
// 0x00 or 0xFF, a set of the latch sets the speaker by the value's low bit.
// Sets to the present level are repeats. The machine's time ends at the
// clock reached.
//
// Checked: the synthesis applying all the changes in one batch and
// finishing at the end gives the samples of the plain reference
// (tests/sound/reference_synth.h), sample for sample. Then, each against
// that one batch: the same samples bit for bit from the
// batches and renders the input asks for (each render giving out exactly
// the samples before the STEP_LEAD samples ahead of its clock), from one
// change a call on the baseline vector unit rendered only at the end, and
// from the changes without their repeats; samples_for(end) samples, which is
// ceil(end * rate / clock_hz); all zeros when neither line moves; through
// the machine's speaker, the same samples in one batch on the best vector
// unit and in the input's batches and renders on the baseline. At gain 1,
// when one line stands still the whole time, no sample reaches -32768 or
// 32767 (the no-clip scale, synth.h). At other gains, each sample is the
// gain times the gain-1 sample, rounded, or saturated at the 16-bit limits
// where that goes past them (never wrapped). Overflow and undefined
// behaviour show through the sanitizers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "sound/line_change.h"
#include "sound/speaker_filter.h"
#include "sound/synth/step_kernel.h"
#include "sound/synth/synth.h"
#include "sound/reference_synth.h"

namespace {

constexpr std::uint32_t CLOCKS[] = {2457600, 1996800};
// Exact phases at 8, 48, 96 and 192 kHz and at the clock rate itself (one
// phase); the interpolated table at 11.025 and 44.1 kHz through rows blended
// once (step_rows.h), at 1.001 kHz (the lowest rates, 2,457,600 and 153,600
// phases) blended at each step.
constexpr std::uint32_t RATE_AT_CLOCK = 0;
constexpr std::uint32_t RATES[] = {8000, 11025, 44100, 48000, 96000, 192000, 1001, RATE_AT_CLOCK};
constexpr double GAINS[] = {1.0, 8.0, 1000.0, 999999.0};

enum class Moving { speaker, dac, both };

// Enough for the kernel's span and the blocker's slow tail many times over,
// and few enough samples that an input runs in milliseconds.
constexpr std::size_t LIMIT_CHANGES = 4096;
constexpr std::uint64_t LIMIT_CLOCKS = std::uint64_t{1} << 22;
constexpr std::uint64_t LIMIT_SAMPLES = std::uint64_t{1} << 14;

struct Mark {
  std::size_t changes;  // the changes before it
  std::uint64_t clock;
  bool render;  // a render at clock, after those changes; else only a batch's end
};

struct Run {
  std::size_t clock_index = 0, rate_index = 0;  // in CLOCKS and RATES
  std::uint32_t clock_hz = 0, rate = 0;
  double gain = 1.0;
  std::vector<LineChange> changes;
  std::vector<Mark> marks;
  std::uint64_t end = 0;
  bool speaker_moved = false, dac_moved = false;
};

class Decoder {
 public:
  Decoder(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}

  Run decode() {
    const unsigned settings = next();
    run_.clock_index = settings & 1;
    run_.rate_index = (settings >> 1) & 7;
    run_.clock_hz = CLOCKS[run_.clock_index];
    const std::uint32_t rate = RATES[run_.rate_index];
    run_.rate = rate == RATE_AT_CLOCK ? run_.clock_hz : rate;
    run_.gain = GAINS[(settings >> 4) & 3];
    const unsigned lines = settings >> 6;
    moving_ = lines == 0 ? Moving::speaker : lines == 1 ? Moving::dac : Moving::both;
    limit_ = std::min(LIMIT_CLOCKS, LIMIT_SAMPLES * run_.clock_hz / run_.rate);

    while (at_ != end_ && run_.changes.size() < LIMIT_CHANGES) {
      const unsigned op = next();
      const unsigned arg = op & 31;
      switch (op >> 5) {
        case 0:
          gap(arg);
          if (moving_ == Moving::dac) {
            set_dac(static_cast<std::uint8_t>(latch_ ^ 0xFF));
          } else {
            set_speaker(!speaker_high_);
          }
          break;
        case 1:
          gap(arg >> 1);
          speaker_kind(arg & 1);
          break;
        case 2:
          gap(arg);
          dac_kind(next());
          break;
        case 3:
          gap(arg >> 1);
          dac_kind(arg & 1 ? 0xFF : 0x00);
          break;
        case 4:
          gap(std::uint64_t{arg} << 8 | next());
          break;
        case 5: {
          const std::uint64_t high = std::uint64_t{arg} << 16 | std::uint64_t{next()} << 8;
          gap(high | next());
          break;
        }
        case 6:
          for (unsigned i = 0; i < arg % 16 + 2 && at_ != end_; ++i) {
            const unsigned b = next();
            const bool dac = moving_ == Moving::both ? (b & 1) != 0 : moving_ == Moving::dac;
            if (dac) {
              set_dac(static_cast<std::uint8_t>(b));
            } else {
              set_speaker((b & 2) != 0);
            }
          }
          break;
        default:
          if (arg & 4) gap(std::uint64_t{16} * next());
          if (arg & 3) run_.marks.push_back({run_.changes.size(), clock_, (arg & 2) != 0});
          break;
      }
    }
    run_.end = clock_;
    return run_;
  }

 private:
  // The next byte, or 0 past the end.
  unsigned next() { return at_ != end_ ? *at_++ : 0; }
  void gap(std::uint64_t clocks) { clock_ = std::min(clock_ + clocks, limit_); }

  void set_speaker(bool high) {
    run_.speaker_moved = run_.speaker_moved || high != speaker_high_;
    speaker_high_ = high;
    run_.changes.push_back({clock_, LineChange::speaker, static_cast<std::uint8_t>(high)});
  }
  void set_dac(std::uint8_t latch) {
    run_.dac_moved = run_.dac_moved || latch != latch_;
    latch_ = latch;
    run_.changes.push_back({clock_, LineChange::dac, latch});
  }
  // A change meant for one line, made on the one that moves.
  void speaker_kind(bool high) {
    if (moving_ == Moving::dac) {
      set_dac(high ? 0xFF : 0x00);
    } else {
      set_speaker(high);
    }
  }
  void dac_kind(std::uint8_t latch) {
    if (moving_ == Moving::speaker) {
      set_speaker((latch & 1) != 0);
    } else {
      set_dac(latch);
    }
  }

  const std::uint8_t* at_;
  const std::uint8_t* end_;
  Run run_;
  Moving moving_ = Moving::both;
  std::uint64_t limit_ = 0;
  std::uint64_t clock_ = 0;
  bool speaker_high_ = false;  // as the synthesis starts: speaker low, latch 0x80
  std::uint8_t latch_ = 0x80;
};

// All the changes in one batch, finished at the end; samples_for(end) in
// samples_for_end when asked.
std::vector<std::int16_t> render_in_one(const Run& run, std::span<const LineChange> changes, double gain,
                                        std::uint64_t* samples_for_end = nullptr) {
  Synth synth(run.clock_hz, run.rate, gain);
  if (samples_for_end) *samples_for_end = synth.samples_for(run.end);
  synth.apply(changes);
  std::vector<std::int16_t> out;
  synth.finish(run.end, out);
  return out;
}

// The batches and renders of the marks; each render gives out every sample
// but the STEP_LEAD ones before the sample at its clock.
std::vector<std::int16_t> render_marked(const Run& run) {
  Synth synth(run.clock_hz, run.rate, run.gain);
  std::vector<std::int16_t> out;
  const std::span<const LineChange> changes(run.changes);
  std::size_t applied = 0;
  for (const Mark& mark : run.marks) {
    synth.apply(changes.subspan(applied, mark.changes - applied));
    applied = mark.changes;
    if (!mark.render) continue;
    synth.render(mark.clock, out);
    const std::uint64_t at_clock = mark.clock * run.rate / run.clock_hz;
    FUZZ_CHECK(out.size() == (at_clock > STEP_LEAD ? at_clock - STEP_LEAD : 0));
  }
  synth.apply(changes.subspan(applied));
  synth.finish(run.end, out);
  return out;
}

std::vector<std::int16_t> render_one_by_one(const Run& run) {
  Synth synth(run.clock_hz, run.rate, run.gain, Synth::VectorUnit::baseline);
  for (const LineChange& change : run.changes) {
    if (change.line() == LineChange::speaker) {
      synth.speaker(change.clock(), change.level() != 0);
    } else {
      synth.dac(change.clock(), change.level());
    }
  }
  std::vector<std::int16_t> out;
  synth.finish(run.end, out);
  return out;
}

// Through the machine's speaker, in one batch or in the marks' batches and
// renders: the same samples either way and on either vector unit.
std::vector<std::int16_t> render_through_speaker(const Run& run, Synth::VectorUnit unit, bool marked) {
  Synth synth(run.clock_hz, run.rate, run.gain, unit);
  synth.pass_through(machine_speaker_band());
  std::vector<std::int16_t> out;
  const std::span<const LineChange> changes(run.changes);
  std::size_t applied = 0;
  if (marked) {
    for (const Mark& mark : run.marks) {
      synth.apply(changes.subspan(applied, mark.changes - applied));
      applied = mark.changes;
      if (mark.render) synth.render(mark.clock, out);
    }
  }
  synth.apply(changes.subspan(applied));
  synth.finish(run.end, out);
  return out;
}

std::vector<LineChange> without_repeats(const std::vector<LineChange>& changes) {
  std::vector<LineChange> kept;
  bool speaker_high = false;
  unsigned latch = 0x80;
  for (const LineChange& change : changes) {
    if (change.line() == LineChange::speaker) {
      if ((change.level() != 0) == speaker_high) continue;
      speaker_high = change.level() != 0;
    } else {
      if (change.level() == latch) continue;
      latch = change.level();
    }
    kept.push_back(change);
  }
  return kept;
}

// Features for libFuzzer besides coverage: how loud a one-line input at
// gain 1 came out, by clock, rate, line and sign, in steps of 128 over the
// top quarter of the range. An input louder than any before it has a new
// feature and is kept, which walks the corpus towards the worst sequences
// that the no-clip scale has to hold; coverage alone is blind to loudness.
constexpr int PEAK_FROM = 24576;
constexpr int PEAK_STEP = 128;
constexpr int PEAK_STEPS = (32768 - PEAK_FROM) / PEAK_STEP;
__attribute__((used, section("__libfuzzer_extra_counters")))
std::uint8_t peak_reached[std::size(CLOCKS)][std::size(RATES)][2][2][PEAK_STEPS];

void count_peak(const Run& run, const std::vector<std::int16_t>& samples) {
  int highest = 0, lowest = 0;
  for (const std::int16_t s : samples) highest = std::max<int>(highest, s), lowest = std::min<int>(lowest, s);
  auto& reached = peak_reached[run.clock_index][run.rate_index][run.dac_moved ? 1 : 0];
  if (highest >= PEAK_FROM) reached[0][std::min(PEAK_STEPS - 1, (highest - PEAK_FROM) / PEAK_STEP)] = 1;
  if (-lowest >= PEAK_FROM) reached[1][std::min(PEAK_STEPS - 1, (-lowest - PEAK_FROM) / PEAK_STEP)] = 1;
}

double clamp16(double x) { return std::clamp(x, -32768.0, 32767.0); }

// A sample at gain g against the gain-1 sample s of the same input. The
// synthesis runs the same integers up to the output's scale, so the loud
// sample is g times the unrounded value behind s (within half a unit of s),
// rounded and saturated; one unit more either way for the scales' own
// rounding.
void check_gain(double gain, std::int16_t unit_sample, std::int16_t sample) {
  if (unit_sample == -32768 || unit_sample == 32767) return;  // may be saturated itself
  const double low = clamp16(std::floor(gain * (unit_sample - 0.5)) - 1);
  const double high = clamp16(std::ceil(gain * (unit_sample + 0.5)) + 1);
  FUZZ_CHECK(sample >= low && sample <= high);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Run run = Decoder(data, size).decode();

  std::uint64_t samples_for_end = 0;
  const std::vector<std::int16_t> reference = render_in_one(run, run.changes, run.gain, &samples_for_end);
  const std::uint64_t count = (run.end * run.rate + run.clock_hz - 1) / run.clock_hz;
  FUZZ_CHECK(samples_for_end == count);
  FUZZ_CHECK(reference.size() == count);
  FUZZ_CHECK(reference_synthesis(run.clock_hz, run.rate, run.gain, run.changes, run.end) == reference);

  FUZZ_CHECK(render_marked(run) == reference);
  FUZZ_CHECK(render_one_by_one(run) == reference);
  FUZZ_CHECK(render_in_one(run, without_repeats(run.changes), run.gain) == reference);
  const std::vector<std::int16_t> speaker = render_through_speaker(run, Synth::VectorUnit::best, false);
  FUZZ_CHECK(speaker.size() == count);
  FUZZ_CHECK(render_through_speaker(run, Synth::VectorUnit::baseline, true) == speaker);

  if (!run.speaker_moved && !run.dac_moved) {
    FUZZ_CHECK(std::all_of(reference.begin(), reference.end(), [](std::int16_t s) { return s == 0; }));
  }

  const std::vector<std::int16_t> unit_gain = run.gain == 1.0 ? reference : render_in_one(run, run.changes, 1.0);
  if (!(run.speaker_moved && run.dac_moved)) {
    count_peak(run, unit_gain);
    for (const std::int16_t s : unit_gain) FUZZ_CHECK(s > -32768 && s < 32767);
  }
  if (run.gain != 1.0) {
    for (std::size_t i = 0; i < reference.size(); ++i) check_gain(run.gain, unit_gain[i], reference[i]);
  }
  return 0;
}
