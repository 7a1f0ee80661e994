// The machine's small speaker after the band-limited speaker line: a cone
// a few centimetres wide that passes neither the lowest bass nor the
// sampling carrier of a playback (22 kHz at -f22.05). Modelled as a chain
// of Butterworth low-pass and high-pass filters, each designed by the
// bilinear transform with its corner prewarped, so that the response
// follows the analogue filter's from the bass to well above the corner.
//
// The filter runs in double precision, one section after the other in a
// fixed order of operations, in a file compiled without contraction into
// fused multiply-adds: IEEE-754 rounds +, -, * and / the same way on every
// target (x86-64 with or without AVX2, WebAssembly), so the 16-bit samples
// are the same everywhere. Its coefficients come from sines and tangents
// computed here by series, not from the C library, whose last bit differs
// from one library to another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One term of a filter list: lp<order>@<Hz> or hp<order>@<Hz>.
struct SpeakerTerm {
  enum class Kind { low_pass, high_pass };
  Kind kind = Kind::low_pass;
  int order = 1;         // 1 to SPEAKER_MAX_ORDER
  std::uint32_t hz = 0;  // the corner (-3 dB) frequency
};

inline constexpr int SPEAKER_MAX_ORDER = 8;
inline constexpr std::uint32_t SPEAKER_MIN_HZ = 10;

// The filters in the order the sound goes through them; none is the line
// itself.
struct SpeakerBand {
  std::vector<SpeakerTerm> terms;
  bool empty() const { return terms.empty(); }
};

// The machine's speaker, the default: hp3@120+lp2@4800 (the band DOSBox
// Staging's PC speaker uses by default).
SpeakerBand machine_speaker_band();

// Whether a corner lies within SPEAKER_MIN_HZ .. 0.45 of rate.
bool speaker_corner_fits(std::uint32_t hz, std::uint32_t rate);

// Parses a filter list, terms joined by '+': lp<order>@<Hz> and
// hp<order>@<Hz> (letters in any case), orders 1 to 8, corners whole Hz
// from 10 to 0.45 of rate. On failure returns false with why set to a
// phrase saying what is wrong.
bool parse_speaker_band(std::string_view text, std::uint32_t rate, SpeakerBand& band, std::string& why);

// The band at one output rate, from levels to 16-bit samples. A corner
// above 0.45 of the rate (the low-pass of machine_speaker_band() at 8000 Hz,
// an explicit list at a device that gives a lower rate than asked) is taken
// at 0.45 of it, where the prewarped design still holds.
class SpeakerFilter {
 public:
  // The synthesis's DC blocker first, y[n] = x[n] - x[n-1] + pole y[n-1],
  // then the band. scale: output units per unit of level. wide: the AVX2
  // build of the loops where the processor has it, else the x86-64
  // baseline's; both give the same samples bit for bit. band must not be
  // empty (std::invalid_argument).
  SpeakerFilter(const SpeakerBand& band, std::uint32_t rate, double blocker_pole, double scale, bool wide = true);

  // The next count levels, in order, through every section; for each but
  // the first `discard`, out gets the filtered level times scale, rounded
  // half up and saturated to 16 bits (out[i - discard]). levels is
  // overwritten.
  void run(double* levels, std::size_t count, std::size_t discard, std::int16_t* out);

  // y = b0 x + s1; s1 = b1 x + s2 - a1 y; s2 = b2 x - a2 y (transposed
  // direct form II), with (b0, b1, b2) = b0 (1, 2, 1) for a low-pass and
  // b0 (1, -2, 1) for a high-pass; a first-order section has b0 (1, 1, 0)
  // or b0 (1, -1, 0) and a2 = 0.
  struct Section {
    double b0, b1, b2, a1, a2;
    double s1 = 0, s2 = 0;
  };

 private:
  void add_term(const SpeakerTerm& term, std::uint32_t rate);

  std::vector<Section> sections_;
  double scale_;
  bool wide_;
};
