// Compiled with -ffp-contract=off (src/sound/CMakeLists.txt): a fused
// multiply-add rounds once where a product and a sum round twice, and a
// build that fused some of them would give other samples.
#include "sound/speaker_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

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

SpeakerFilter::SpeakerFilter(const SpeakerBand& band, std::uint32_t rate, double scale) : scale_(scale) {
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
    s.first_order = false;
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
    s.first_order = true;
    s.b0 = low ? k * norm : norm;
    s.b1 = low ? s.b0 : -s.b0;
    s.a1 = (k - 1.0) * norm;
    sections_.push_back(s);
  }
}

void SpeakerFilter::run(double* levels, std::size_t count, std::int16_t* out) {
  // A section at a time over the whole stretch, its state in registers.
  for (Section& s : sections_) {
    const double b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
    double s1 = s.s1, s2 = s.s2;
    if (s.first_order) {
      for (std::size_t i = 0; i < count; ++i) {
        const double x = levels[i];
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y;
        levels[i] = y;
      }
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        const double x = levels[i];
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        levels[i] = y;
      }
    }
    s.s1 = s1;
    s.s2 = s2;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const double v = std::floor(levels[i] * scale_ + 0.5);
    out[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
  }
}
