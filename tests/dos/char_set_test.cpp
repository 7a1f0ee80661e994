// How name bytes form characters in each character set, and which codeset
// names choose which set.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dos/char_set.h"

namespace {

// Checks how a name is cut into characters under a character set, and which set a codeset name
// selects. The helper walks a name from its first byte, asking for the length of the character at
// each position and stepping on by it, so the recorded lengths show every boundary. A table of
// byte strings drives that walk, one test per row, while the codeset names are checked in a single
// loop. The walk needs a length of at least 1 each time, or it would not end.
std::vector<std::size_t> char_lengths(std::string_view name, CharSet charset) {
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = name_char_length(name, i, charset);
    lengths.push_back(n);
    i += n;
  }
  return lengths;
}

struct Split {
  const char* label;
  std::string bytes;
  CharSet charset;
  // The lengths add up to the size of bytes, since the walk covers the whole name.
  std::vector<std::size_t> lengths;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Split& c, std::ostream* os) { *os << c.label; }

class CharLengthTest : public testing::TestWithParam<Split> {};

TEST_P(CharLengthTest, StepsThroughTheName) {
  const Split& c = GetParam();
  EXPECT_EQ(char_lengths(c.bytes, c.charset), c.lengths);
}

using L = std::vector<std::size_t>;
// A sequence that is malformed or cut short counts one byte at a time: E5 B0 before a dot gives 1,
// 1, 1, while E5 B0 8F gives 3. In Shift JIS the dot can be a second byte, so 8F 2E is one
// character and ".dat" loses its dot. Rows with a zero byte pass an explicit size, because a plain
// literal would end there.
const Split splits[] = {
    {"AsciiInEverySet", "a.b", CharSet::utf8, L{1, 1, 1}},
    {"Utf8TwoByte", "\xC2\x80", CharSet::utf8, L{2}},
    {"Utf8OverlongTwoByte", "\xC1\x80", CharSet::utf8, L{1, 1}},
    {"Utf8ThreeByte", "\xE5\xB0\x8F.", CharSet::utf8, L{3, 1}},
    {"Utf8OverlongThreeByte", "\xE0\x9F\x80", CharSet::utf8, L{1, 1, 1}},
    {"Utf8SmallestThreeByte", "\xE0\xA0\x80", CharSet::utf8, L{3}},
    {"Utf8Surrogate", "\xED\xA0\x80", CharSet::utf8, L{1, 1, 1}},
    {"Utf8BelowSurrogates", "\xED\x9F\xBF", CharSet::utf8, L{3}},
    {"Utf8FourByte", "\xF0\x9F\x8E\xB5", CharSet::utf8, L{4}},
    {"Utf8AboveUnicode", "\xF4\x90\x80\x80", CharSet::utf8, L{1, 1, 1, 1}},
    {"Utf8LastCodePoint", "\xF4\x8F\xBF\xBF", CharSet::utf8, L{4}},
    {"Utf8NoSuchLead", "\xF5\x80\x80\x80", CharSet::utf8, L{1, 1, 1, 1}},
    {"Utf8CutAtEnd", "\xE5\xB0", CharSet::utf8, L{1, 1}},
    {"Utf8CutByDot", "\xE5\xB0.", CharSet::utf8, L{1, 1, 1}},
    {"Utf8NulInside", std::string("\xE5\0\x8F", 3), CharSet::utf8, L{1, 1, 1}},
    {"Utf8StrayContinuation", "\x8F.", CharSet::utf8, L{1, 1}},
    {"SjisLowLead", "\x81\x40", CharSet::shift_jis, L{2}},
    {"SjisHighLead", "\xFC\x40", CharSet::shift_jis, L{2}},
    {"SjisUpperRangeLead", "\xE0\x5C", CharSet::shift_jis, L{2}},
    {"SjisBackslashTrail", "\x95\x5C", CharSet::shift_jis, L{2}},
    {"SjisHalfWidthKanaIsSingle", "\xA0\x40\xDF", CharSet::shift_jis, L{1, 1, 1}},
    {"SjisNotLead", "\xFD\x40", CharSet::shift_jis, L{1, 1}},
    {"SjisLeadAtEnd", "A\x81", CharSet::shift_jis, L{1, 1}},
    {"SjisLeadBeforeNul", std::string("\x81\0A", 3), CharSet::shift_jis, L{1, 1, 1}},
    {"SjisLeadTakesDot", "\x8F.dat", CharSet::shift_jis, L{2, 1, 1, 1}},
    {"SingleByteNeverJoins", "\xE5\xB0\x8F\x81\x40", CharSet::single_byte, L{1, 1, 1, 1, 1}},
};

// The label becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Names, CharLengthTest, testing::ValuesIn(splits),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(CharsetForCodeset, NamesOfEachSet) {
  struct Case {
    const char* codeset;
    CharSet charset;
  };
  // Spellings differ in case and hyphens, yet select the same set. Other names, among them the
  // multi-byte EUC-JP and UTF-16 and the empty name, fall back to single bytes.
  const Case cases[] = {
      {"UTF-8", CharSet::utf8},           {"utf8", CharSet::utf8},
      {"SHIFT_JIS", CharSet::shift_jis},  {"Shift-JIS", CharSet::shift_jis},
      {"SJIS", CharSet::shift_jis},       {"CP932", CharSet::shift_jis},
      {"WINDOWS-31J", CharSet::shift_jis}, {"ANSI_X3.4-1968", CharSet::single_byte},
      {"ISO-8859-1", CharSet::single_byte}, {"EUC-JP", CharSet::single_byte},
      {"", CharSet::single_byte},         {"UTF-16", CharSet::single_byte},
  };
  for (const Case& c : cases) EXPECT_EQ(charset_for_codeset(c.codeset), c.charset) << c.codeset;
  // A null name must be accepted too, with the same fallback.
  EXPECT_EQ(charset_for_codeset(nullptr), CharSet::single_byte);
}

}  // namespace
