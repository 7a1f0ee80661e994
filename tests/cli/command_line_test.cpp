// The command line as the parser decides it: argument vectors to outcome and
// the finished options.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace {

// Checks the command line parser against a table of cases, each a list of arguments with the
// outcome and options it must give. For each row the test has parse() put the program's name in
// front and call the parser, then compares the outcome first and after it only the fields that
// mean something for that outcome. Rows are filled by position, so one that needs a late field
// must also write those before it.
struct Case {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores; googletest refuses others.
  const char* label;
  // Strings rather than pointers, so that a row can build a long argument in place, such as 200
  // letters and ".raw". An empty string is an argument of its own: {"", "B"} has an empty first
  // name, and B does not stand in for it.
  std::vector<std::string> args;  // argv[1 ..]
  // When several things are wrong, the row fixes which one is reported. {"-o2", "-x"} expects
  // invalid_option, because values are judged only after all the options have been read; {"-f0.5",
  // "-o2", "NAME"} expects the frequency to be judged before the port.
  Outcome outcome;
  // Checked when outcome is run:
  double frequency = FREQUENCY_DEFAULT;
  // A {} written in a row gives zero, not the default set here: the invalid_option rows hold a
  // frequency of 0.0, which does not matter as it is not compared for them. The port is expected
  // to keep the low 16 bits of the number: 65537 is 65536 + 1, hence 1.
  OutputPort output = 0;
  // The last d or w given decides, otherwise the extension: "-dw" with "a" expects FORMAT_LINEAR16
  // although the name becomes A.DAT.
  WaveFormat format = FORMAT_OFFSET8;
  // The name after the default extension and upper-casing, directory included: "dir.wav/song"
  // becomes "DIR.WAV/SONG.DAT".
  std::string wave_name = {};
  // Checked when outcome is invalid_option:
  std::string option_character = {};
  // Decides how the same bytes are read. E5 B0 8F before ".wav" is one character in UTF-8, so the
  // extension is found. In Shift JIS E5 B0 is a character and 8F a lead byte that takes the dot as
  // its second, so no extension is seen and ".DAT" is added.
  CharSet charset = CharSet::utf8;
};

// Found by googletest through argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failure would print the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// The pointers in argv borrow from args, which must outlive the call. No null entry closes the
// list; its length is the vector's size. Empty args leave the program's name alone, the
// no_arguments case.
CommandLine parse(const std::vector<std::string>& args, CharSet charset) {
  std::vector<const char*> argv{"snrl"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return parse_command_line(argv, charset);
}

// Adds nothing to the base class; it gives the tests their name and ties them to Case as the
// parameter type.
class CommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, OutcomeAndOptions) {
  const Case& c = GetParam();
  const CommandLine got = parse(c.args, c.charset);
  // Ends the row on a mismatch, because the checks below are chosen by the expected outcome. They
  // use EXPECT, so one run shows every option that differs.
  ASSERT_EQ(got.outcome, c.outcome);
  if (c.outcome == Outcome::invalid_option) {
    // The whole offending character: for "-" and C3 A9 it is both bytes in UTF-8, but C3 alone in
    // a single-byte set.
    EXPECT_EQ(got.option_character, c.option_character);
  }
  // The other rows leave the options at the defaults of Case: FrequencyBelow passes "-f0.99" but
  // still holds FREQUENCY_DEFAULT.
  if (c.outcome != Outcome::run) return;
  // Exact equality, without a tolerance: "-f44.1" must give the very double that the literal 44.1
  // does.
  EXPECT_EQ(got.options.frequency, c.frequency);
  EXPECT_EQ(got.options.output, c.output);
  EXPECT_EQ(got.options.format, c.format);
  EXPECT_EQ(std::string(got.options.wave_name), c.wave_name);
}

// 123 + 4 = 127 bytes, which with the NUL fill the 128 of WAVE_NAME_SIZE. This and name123 must be
// defined above the table, which reads them while it is itself being initialised.
const std::string name127 = std::string(123, 'n') + ".dat";
// With ".DAT" and the NUL this comes to 128 bytes, and one more letter makes 129. A dot instead of
// that letter is already an extension, so nothing is added and the row expects unknown_extension
// rather than a length error.
const std::string name123 = std::string(123, 'n');

// clang-format off
const Case cases[] = {
    {"NoArguments", {}, Outcome::no_arguments},
    // -? wins unless something earlier already ended the reading.
    {"HelpDash", {"-?"}, Outcome::usage},
    {"HelpSlash", {"/?"}, Outcome::usage},
    {"HelpAfterBadFrequency", {"-f99", "-?"}, Outcome::usage},
    {"HelpAfterName", {"A", "-?"}, Outcome::usage},
    {"HelpBeforeInvalid", {"-d?x"}, Outcome::usage},
    {"InvalidBeforeHelp", {"-x?"}, Outcome::invalid_option, {}, {}, {}, {}, "x"},
    {"InvalidArgumentBeforeHelp", {"-x", "-?"}, Outcome::invalid_option, {}, {}, {}, {}, "x"},
    // Values are attached to their letter.
    {"FrequencyWithoutValue", {"-f"}, Outcome::f_needs_value},
    {"FrequencyValueNotTakenFromNextArgument", {"-f", "8"}, Outcome::f_needs_value},
    {"OutputWithoutValue", {"/o"}, Outcome::o_needs_value},
    {"MissingValueBeforeInvalid", {"-f", "-x"}, Outcome::f_needs_value},
    {"HelpAfterMissingValue", {"-o", "-?"}, Outcome::o_needs_value},
    // Frequency range, both ends included.
    {"FrequencyLowEnd", {"-f1", "A"}, Outcome::run, 1.0, 0, FORMAT_OFFSET8, "A.DAT"},
    {"FrequencyLowEndPoint", {"-f1.0", "A"}, Outcome::run, 1.0, 0, FORMAT_OFFSET8, "A.DAT"},
    {"FrequencyHighEnd", {"-f44.1", "A"}, Outcome::run, 44.1, 0, FORMAT_OFFSET8, "A.DAT"},
    {"FrequencyExponent", {"-f.5e1", "A"}, Outcome::run, 5.0, 0, FORMAT_OFFSET8, "A.DAT"},
    {"FrequencyBelow", {"-f0.99", "A"}, Outcome::frequency_out_of_range},
    {"FrequencyAbove", {"-f44.2", "A"}, Outcome::frequency_out_of_range},
    {"FrequencyNotANumber", {"-fabc", "A"}, Outcome::frequency_out_of_range},
    {"FrequencyInfinite", {"-f1e999", "A"}, Outcome::frequency_out_of_range},
    {"FrequencyNoInfinityNotation", {"-finf", "A"}, Outcome::frequency_out_of_range},
    // The value takes the rest of the argument: this d sets no form.
    {"FrequencyConsumesD", {"-f22.05d", "A.WAV"}, Outcome::run, 22.05, 0, FORMAT_LINEAR16, "A.WAV"},
    {"FrequencyConsumesLetters", {"-f11.025x", "voice"}, Outcome::run, 11.025, 0, FORMAT_OFFSET8, "VOICE.DAT"},
    // Output values.
    {"OutputTwo", {"-o2", "A"}, Outcome::invalid_output_port},
    {"OutputNoDigits", {"-ox", "A"}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_OFFSET8, "A.DAT"},
    {"OutputLow16Bits", {"-o65537", "A"}, Outcome::run, FREQUENCY_DEFAULT, 1, FORMAT_OFFSET8, "A.DAT"},
    {"OutputLastWins", {"-o5", "-o1", "A"}, Outcome::run, FREQUENCY_DEFAULT, 1, FORMAT_OFFSET8, "A.DAT"},
    {"OutputLastWinsInvalid", {"-o1", "-o5", "A"}, Outcome::invalid_output_port},
    {"OutputMinusOne", {"-o-1", "A"}, Outcome::invalid_output_port},
    // Order of discovery.
    {"InvalidBeforeValidation", {"-o2", "-x"}, Outcome::invalid_option, {}, {}, {}, {}, "x"},
    {"FrequencyBeforeOutput", {"-f0.5", "-o2", "NAME"}, Outcome::frequency_out_of_range},
    {"OutputBeforeName", {"-o2"}, Outcome::invalid_output_port},
    {"FrequencyBeforeName", {"-f0"}, Outcome::frequency_out_of_range},
    {"FrequencyBeforeLength", {"-f0", name123 + "n"}, Outcome::frequency_out_of_range},
    {"LengthBeforeExtension", {std::string(200, 'n') + ".raw"}, Outcome::wavename_too_long},
    // Option groups.
    {"CaseSensitive", {"-D", "A"}, Outcome::invalid_option, {}, {}, {}, {}, "D"},
    {"LoneDash", {"-", "A"}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_OFFSET8, "A.DAT"},
    {"LoneSlash", {"/", "A"}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_OFFSET8, "A.DAT"},
    {"DoubleDash", {"--", "A"}, Outcome::invalid_option, {}, {}, {}, {}, "-"},
    {"SlashPathIsOptions", {"/SND/A.DAT"}, Outcome::invalid_option, {}, {}, {}, {}, "S"},
    {"LettersShareGroupLastWins", {"-dw", "a"}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_LINEAR16, "A.DAT"},
    {"LettersShareGroupLastWinsOther", {"/wd", "a.wav"}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_OFFSET8, "A.WAV"},
    {"GroupWithValue", {"-dwo1", "a"}, Outcome::run, FREQUENCY_DEFAULT, 1, FORMAT_LINEAR16, "A.DAT"},
    // Names.
    {"EmptyFirstName", {"", "B"}, Outcome::wavename_not_specified},
    {"OnlyFirstNameCounts", {"A", "B"}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_OFFSET8, "A.DAT"},
    {"NoName", {"-d"}, Outcome::wavename_not_specified},
    {"DefaultExtension", {"song"}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_OFFSET8, "SONG.DAT"},
    {"WavExtension", {"song.wav"}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_LINEAR16, "SONG.WAV"},
    {"UnknownExtension", {"song.raw"}, Outcome::unknown_extension},
    {"FormGivenAnyExtension", {"-d", "song.raw"}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_OFFSET8, "SONG.RAW"},
    {"DefaultExtensionWhateverTheForm", {"-w", "song"}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_LINEAR16, "SONG.DAT"},
    {"DotAloneIsAnExtension", {"song."}, Outcome::unknown_extension},
    {"DotAloneWithForm", {"-w", "song."}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_LINEAR16, "SONG."},
    {"LongerExtension", {"song.data"}, Outcome::unknown_extension},
    {"DirectoryDotIsNoExtension", {"dir.wav/song"}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_OFFSET8, "DIR.WAV/SONG.DAT"},
    {"TypicalRun", {"-f11.025", "VOICE"}, Outcome::run, 11.025, 0, FORMAT_OFFSET8, "VOICE.DAT"},
    // Long names: 127 bytes as typed, or 123 before ".DAT" goes on.
    {"Name127", {name127}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_OFFSET8, std::string(123, 'N') + ".DAT"},
    {"Name128", {name127 + "x"}, Outcome::wavename_too_long},
    {"Name123NoExtension", {name123}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_OFFSET8, std::string(123, 'N') + ".DAT"},
    {"Name124NoExtension", {name123 + "n"}, Outcome::wavename_too_long},
    {"Name124WithDotAlone", {name123 + "."}, Outcome::unknown_extension},
    // Characters of the locale's set.
    {"InvalidMultiByteOption", {"-\xC3\xA9"}, Outcome::invalid_option, {}, {}, {}, {}, "\xC3\xA9"},
    {"InvalidByteOption", {"-\xC3\xA9"}, Outcome::invalid_option, {}, {}, {}, {}, "\xC3", CharSet::single_byte},
    {"InvalidShiftJisOption", {"-\x83\x64"}, Outcome::invalid_option, {}, {}, {}, {}, "\x83\x64", CharSet::shift_jis},
    {"ShiftJisNameKeepsSecondByte", {"\x83\x61.dat"}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_OFFSET8, "\x83\x61.DAT", {}, CharSet::shift_jis},
    {"SingleByteNameUpperCased", {"\x83\x61.dat"}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_OFFSET8, "\x83\x41.DAT", {}, CharSet::single_byte},
    {"Utf8KanjiKeepsItsDot", {"\xE5\xB0\x8F.wav"}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_LINEAR16, "\xE5\xB0\x8F.WAV"},
    {"ShiftJisLeadTakesTheDot", {"\xE5\xB0\x8F.wav"}, Outcome::run, FREQUENCY_DEFAULT, 0, FORMAT_OFFSET8, "\xE5\xB0\x8F.WAV.DAT", {}, CharSet::shift_jis},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, testing::ValuesIn(cases),
                         [](const auto& p) { return std::string(p.param.label); });

}  // namespace
