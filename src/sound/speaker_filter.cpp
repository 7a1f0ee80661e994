// Compiled with -ffp-contract=off (src/sound/CMakeLists.txt): a fused
// multiply-add rounds once where a product and a sum round twice, and a
// build that fused some of them would give other samples.
#include "sound/speaker_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

#include "sound/avx2.h"

namespace {

// sin and cos of x in [0, pi/2] by their Taylor series, summed in one
// order: the terms past the 27th power are below half a unit in the last
// place there.
double series_sin(double x) {
  double term = x, sum = x;
  for (int k = 1; k <= 13; ++k) {
    term *= -(x * x) / static_cast<double>((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

double series_cos(double x) {
  double term = 1.0, sum = 1.0;
  for (int k = 1; k <= 13; ++k) {
    term *= -(x * x) / static_cast<double>((2 * k - 1) * (2 * k));
    sum += term;
  }
  return sum;
}

// 0.45 of the rate: the highest corner a filter may have.
double corner_limit(std::uint32_t rate) { return 9.0 * rate / 20.0; }

bool read_whole(std::string_view digits, std::uint32_t& value) {
  if (digits.empty() || digits.size() > 7) return false;
  value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return true;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

SpeakerBand machine_speaker_band() {
  return {{{SpeakerTerm::Kind::high_pass, 3, 120}, {SpeakerTerm::Kind::low_pass, 2, 4800}}};
}

bool speaker_corner_fits(std::uint32_t hz, std::uint32_t rate) {
  return hz >= SPEAKER_MIN_HZ && std::uint64_t{hz} * 20 <= std::uint64_t{rate} * 9;
}

bool parse_speaker_band(std::string_view text, std::uint32_t rate, SpeakerBand& band, std::string& why) {
  band = SpeakerBand{};
  const std::string syntax = "expected on, off, or filters joined by + such as hp3@120+lp2@4800";
  std::size_t from = 0;
  for (;;) {
    const std::size_t plus = text.find('+', from);
    const std::string_view term = text.substr(from, plus == std::string_view::npos ? plus : plus - from);
    const std::size_t at = term.find('@');
    if (term.size() < 5 || at != 3) {
      why = syntax;
      return false;
    }
    const char k0 = lower(term[0]), k1 = lower(term[1]);
    SpeakerTerm t;
    std::uint32_t order = 0;
    if ((k0 != 'l' && k0 != 'h') || k1 != 'p' || !read_whole(term.substr(2, 1), order) ||
        !read_whole(term.substr(4), t.hz)) {
      why = syntax;
      return false;
    }
    t.kind = k0 == 'l' ? SpeakerTerm::Kind::low_pass : SpeakerTerm::Kind::high_pass;
    t.order = static_cast<int>(order);
    if (t.order < 1 || t.order > SPEAKER_MAX_ORDER) {
      why = std::string("the order of ") + std::string(term) + " is not 1 to 8";
      return false;
    }
    if (!speaker_corner_fits(t.hz, rate)) {
      char limit[32];
      std::snprintf(limit, sizeof limit, "%g", corner_limit(rate));
      why = std::string("the corner of ") + std::string(term) + " is not from 10 Hz to 0.45 of the output rate (" +
            limit + " Hz at " + std::to_string(rate) + ")";
      return false;
    }
    band.terms.push_back(t);
    if (plus == std::string_view::npos) return true;
    from = plus + 1;
  }
}

SpeakerFilter::SpeakerFilter(const SpeakerBand& band, std::uint32_t rate, double blocker_pole, double scale,
                             bool wide)
    : scale_(scale), wide_(wide && has_avx2()) {
  if (band.empty()) throw std::invalid_argument("SpeakerFilter: an empty band is the line itself, no filter");
  // The blocker as a first-order section: b0 (1, -1, 0), a1 = -pole.
  Section blocker{};
  blocker.b0 = 1.0;
  blocker.b1 = -1.0;
  blocker.a1 = -blocker_pole;
  sections_.push_back(blocker);
  for (const SpeakerTerm& term : band.terms) add_term(term, rate);
}

void SpeakerFilter::add_term(const SpeakerTerm& term, std::uint32_t rate) {
  const double hz = std::clamp(static_cast<double>(term.hz), static_cast<double>(SPEAKER_MIN_HZ), corner_limit(rate));
  // The bilinear transform maps the analogue frequency 2 rate tan(pi f /
  // rate) to f: the prototype's corner is put there, so the digital
  // filter's corner lands on hz.
  const double half_angle = std::numbers::pi * hz / rate;
  const double k = series_sin(half_angle) / series_cos(half_angle);
  const double kk = k * k;
  const bool low = term.kind == SpeakerTerm::Kind::low_pass;
  // The Butterworth poles in pairs: s^2 + 2 sin(theta) s + 1 with theta =
  // pi (2 j + 1) / (2 order), below pi / 2 for each pair.
  for (int j = 0; j < term.order / 2; ++j) {
    const double damping = 2.0 * series_sin(std::numbers::pi * (2 * j + 1) / (2 * term.order));
    const double norm = 1.0 / (1.0 + damping * k + kk);
    Section s{};
    s.b0 = low ? kk * norm : norm;
    s.b1 = low ? 2.0 * s.b0 : -2.0 * s.b0;
    s.b2 = s.b0;
    s.a1 = 2.0 * (kk - 1.0) * norm;
    s.a2 = (1.0 - damping * k + kk) * norm;
    sections_.push_back(s);
  }
  // An odd order's real pole: s + 1.
  if (term.order % 2) {
    const double norm = 1.0 / (1.0 + k);
    Section s{};
    s.b0 = low ? k * norm : norm;
    s.b1 = low ? s.b0 : -s.b0;
    s.b2 = 0.0;
    s.a2 = 0.0;
    s.a1 = (k - 1.0) * norm;
    sections_.push_back(s);
  }
}

namespace {

// Up to GROUP sections at once, sample by sample, in place: each section's
// recursion waits on its own last output only, so the processor runs the
// sections of a group side by side, where one section after the other
// would wait on each chain in turn. A first-order section's s2 stays a
// zero (b2 = a2 = 0), which leaves its s1 as b1 x - a1 y.
constexpr int GROUP = 4;

template <int N>
[[gnu::always_inline]] inline void run_group(SpeakerFilter::Section* sections, double* levels, std::size_t count) {
  double b0[N], b1[N], b2[N], a1[N], a2[N], s1[N], s2[N];
  for (int k = 0; k < N; ++k) {
    b0[k] = sections[k].b0, b1[k] = sections[k].b1, b2[k] = sections[k].b2;
    a1[k] = sections[k].a1, a2[k] = sections[k].a2;
    s1[k] = sections[k].s1, s2[k] = sections[k].s2;
  }
  for (std::size_t i = 0; i < count; ++i) {
    double x = levels[i];
#pragma GCC unroll 4
    for (int k = 0; k < N; ++k) {
      const double y = b0[k] * x + s1[k];
      // b1 x + s2 is ready before y: the chain from one y to the next is a
      // product and two sums.
      s1[k] = (b1[k] * x + s2[k]) - a1[k] * y;
      s2[k] = b2[k] * x - a2[k] * y;
      x = y;
    }
    levels[i] = x;
  }
  for (int k = 0; k < N; ++k) sections[k].s1 = s1[k], sections[k].s2 = s2[k];
}

// The sections in groups, in order; then the 16-bit samples: the filtered
// level times scale, rounded half up and saturated (shifted by 32768 the
// clamped value is never negative, where truncation is the floor).
[[gnu::always_inline]] inline void run_sections(std::vector<SpeakerFilter::Section>& sections, double* levels,
                                                std::size_t count, std::size_t discard, std::int16_t* out,
                                                double scale) {
  SpeakerFilter::Section* s = sections.data();
  std::size_t left = sections.size();
  for (; left >= GROUP; left -= GROUP, s += GROUP) run_group<GROUP>(s, levels, count);
  switch (left) {
    case 3: run_group<3>(s, levels, count); break;
    case 2: run_group<2>(s, levels, count); break;
    case 1: run_group<1>(s, levels, count); break;
    default: break;
  }
  levels += discard;
  for (std::size_t i = 0; i < count - discard; ++i) {
    double v = levels[i] * scale + 32768.5;
    v = v < 0.0 ? 0.0 : v;
    v = v > 65535.0 ? 65535.0 : v;
    out[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(v) - 32768);
  }
}

void run_baseline(std::vector<SpeakerFilter::Section>& sections, double* levels, std::size_t count,
                  std::size_t discard, std::int16_t* out, double scale) {
  run_sections(sections, levels, count, discard, out, scale);
}

// The same operations in the same order: AVX2's three-operand encoding
// saves the register copies that the baseline's two-operand one needs.
// The target brings no fused multiply-add (that is the fma target), and
// this file is compiled without contraction anyway.
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void run_wide(std::vector<SpeakerFilter::Section>& sections, double* levels,
                                      std::size_t count, std::size_t discard, std::int16_t* out, double scale) {
  run_sections(sections, levels, count, discard, out, scale);
}
#endif

}  // namespace

void SpeakerFilter::run(double* levels, std::size_t count, std::size_t discard, std::int16_t* out) {
  if (count == 0) return;
#if defined(__x86_64__) && defined(__GNUC__)
  if (wide_) return run_wide(sections_, levels, count, discard, out, scale_);
#endif
  run_baseline(sections_, levels, count, discard, out, scale_);
}
