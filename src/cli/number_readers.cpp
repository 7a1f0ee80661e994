#include "cli/number_readers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// Decimal exponents beyond these make every double overflow or underflow
// (the range of a double is about 4.9e-324 to 1.8e308), so the exact value no
// longer matters and the exponent can be held without overflow.
constexpr std::int64_t EXPONENT_SATURATION = 1'000'000'000;
constexpr std::int64_t EXPONENT_CERTAIN_OVERFLOW = 400;
constexpr std::int64_t EXPONENT_CERTAIN_UNDERFLOW = -400;

}  // namespace

double read_frequency(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  // The number is kept as 0.<significant> times ten to the power scale:
  // leading zeros dropped, every integer digit after them raising the scale,
  // every zero of the fraction before the first significant digit lowering it.
  std::string significant;
  std::int64_t scale = 0;
  bool any_digit = false;
  while (i < text.size() && is_digit(text[i])) {
    any_digit = true;
    if (!significant.empty() || text[i] != '0') {
      significant += text[i];
      ++scale;
    }
    ++i;
  }
  if (i < text.size() && text[i] == '.' && (any_digit || (i + 1 < text.size() && is_digit(text[i + 1])))) {
    ++i;
    while (i < text.size() && is_digit(text[i])) {
      any_digit = true;
      if (!significant.empty() || text[i] != '0') {
        significant += text[i];
      } else {
        --scale;
      }
      ++i;
    }
  }
  if (!any_digit) return 0.0;

  // The exponent counts only with a digit after its letter and sign.
  std::int64_t exponent = 0;
  if (i < text.size() && is_exponent_letter(text[i])) {
    std::size_t j = i + 1;
    bool exponent_negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      exponent_negative = text[j] == '-';
      ++j;
    }
    if (j < text.size() && is_digit(text[j])) {
      for (; j < text.size() && is_digit(text[j]); ++j) {
        if (exponent < EXPONENT_SATURATION) exponent = exponent * 10 + (text[j] - '0');
      }
      if (exponent_negative) exponent = -exponent;
    }
  }

  const double zero = negative ? -0.0 : 0.0;
  const double infinity = negative ? -std::numeric_limits<double>::infinity()
                                   : std::numeric_limits<double>::infinity();
  if (significant.empty()) return zero;
  const std::int64_t magnitude = scale + exponent;
  if (magnitude > EXPONENT_CERTAIN_OVERFLOW) return infinity;
  if (magnitude < EXPONENT_CERTAIN_UNDERFLOW) return zero;

  // from_chars rounds correctly and ignores the locale; it reports a value
  // out of range without giving one, and the magnitude says which end.
  std::string normal = "0." + significant + "e" + std::to_string(magnitude);
  double value = 0.0;
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
  // libc++ before 17 has no from_chars for double. Its C library's strtod
  // rounds correctly too, and no host sets LC_NUMERIC, so the decimal point
  // is the C locale's '.'. Out of range it gives a value as well: infinity
  // or zero, which stand for the same ends; a subnormal result is in range.
  errno = 0;
  value = std::strtod(normal.c_str(), nullptr);
  if (errno == ERANGE && (value == 0.0 || std::isinf(value))) return magnitude > 0 ? infinity : zero;
#else
  const std::from_chars_result read = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (read.ec == std::errc::result_out_of_range) return magnitude > 0 ? infinity : zero;
#endif
  return negative ? -value : value;
}

std::int16_t read_output(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Unsigned 16-bit arithmetic wraps, which is exactly the reduction to the
  // low 16 bits the original's 16-bit int made.
  std::uint16_t value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(text[i] - '0'));
  }
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}
