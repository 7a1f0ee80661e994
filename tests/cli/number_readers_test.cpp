// The frequency and output readers, as MS-DOS's C library read the numbers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "cli/number_readers.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(ReadFrequency, DecimalNumbersAndWhatStopsThem) {
  struct Case {
    std::string text;
    double value;
  };
  const std::string many_zeros(1000, '0');
  const Case cases[] = {
      {"22.05", 22.05},
      {"1", 1.0},
      {"44.1", 44.1},
      {".5e1", 5.0},
      {"5.", 5.0},
      {"11.025", 11.025},
      {" \t\n\v\f\r12", 12.0},
      {"+3", 3.0},
      {"-3", -3.0},
      {"1,5", 1.0},
      // D and d are exponent letters too; an exponent needs a digit.
      {"22.05d", 22.05},
      {"1d1", 10.0},
      {"1D-1", 0.1},
      {"2.5E+1", 25.0},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"1ex", 1.0},
      {"1.e1", 10.0},
      // No number: 0. No infinity, NaN or hexadecimal notation.
      {"", 0.0},
      {".", 0.0},
      {"-", 0.0},
      {"abc", 0.0},
      {"e5", 0.0},
      {".e1", 0.0},
      {"inf", 0.0},
      {"infinity", 0.0},
      {"nan", 0.0},
      {"0x10", 0.0},
      {"0x1p3", 0.0},
      // Out of range: infinity above, 0 below, at any length of exponent.
      {"1e999", inf},
      {"-1e999", -inf},
      {"1.8e308", inf},
      {"1e99999999999999999999999999", inf},
      {"1e-999", 0.0},
      {"2e-324", 0.0},
      {"1e-99999999999999999999999999", 0.0},
      {"0e99999999999999999999999999", 0.0},
      {"1.7976931348623157e308", DBL_MAX},
      {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
      // Long digit strings are read exactly: leading and fraction zeros
      // shift the exponent, they do not end the number.
      {many_zeros + "22.05", 22.05},
      {"1" + many_zeros + "e-1000", 1.0},
      {"0." + many_zeros + "1e1001", 1.0},
      {"1" + many_zeros, inf},
  };
  for (const Case& c : cases) {
    const double got = read_frequency(c.text);
    EXPECT_EQ(got, c.value) << "\"" << c.text.substr(0, 40) << "\"";
    EXPECT_FALSE(std::isnan(got));
  }
}

TEST(ReadFrequency, NegativeZeroKeepsItsSign) {
  EXPECT_TRUE(std::signbit(read_frequency("-0")));
  EXPECT_TRUE(std::signbit(read_frequency("-1e-999")));
}

TEST(ReadOutput, LowSixteenBitsOfAnyDigitString) {
  struct Case {
    std::string text;
    std::int16_t value;
  };
  const Case cases[] = {
      {"0", 0},
      {"1", 1},
      {"2", 2},
      {"x", 0},
      {"", 0},
      {" 1", 1},
      {"\t1", 1},
      {"\n1", 0},  // only blanks and tabs are skipped
      {"+1", 1},
      {"-1", -1},
      {"1x", 1},
      {"01", 1},
      {"65536", 0},
      {"65537", 1},
      {"-65535", 1},
      {"32767", 32767},
      {"32768", -32768},
      {"99999999999999999999", -1},
      {"-99999999999999999999", 1},
      {std::string(1000, '0') + "1", 1},
      {std::string(1000, '9'), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(read_output(c.text), c.value) << "\"" << c.text.substr(0, 40) << "\"";
}

}  // namespace
