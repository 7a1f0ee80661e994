// The option parser on whole argument vectors. The input is split on NUL
// bytes into the words argv[1 ..] (argv[0] is always "snrl"; an empty input
// is a command line with no arguments) and parsed under every character set.
//
// Checked: every outcome has a message and a status; a sound command line
// has a form and an output of 0 or 1, a frequency within 1.0-44.1 and a name
// that is the first name argument upper-cased, with ".DAT" added when it had
// no extension, NUL-terminated within the buffer; the form follows the last
// -d or -w, or else the extension; a trailing -d or -w changes only the form;
// a pure-ASCII command line parses alike in every character set. The two
// number readers are compared with the C library on every word.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/messages.h"
#include "cli/number_readers.h"
#include "fuzz_check.h"
#include "hosts/common/settings.h"
#include "wave/wave_name.h"

namespace {

constexpr CharSet CHARSETS[] = {CharSet::single_byte, CharSet::shift_jis, CharSet::utf8};

std::FILE* null_stream() {
  static std::FILE* const stream = std::fopen("/dev/null", "w");
  return stream;
}

bool is_option_group(std::string_view word) { return !word.empty() && (word[0] == '-' || word[0] == '/'); }

// The form the last -d or -w letter chose, or FORMAT_BY_EXTENSION. Valid only
// for a command line that parsed as sound: then every letter of a group up to
// an f or o is d or w, so the groups can be read byte by byte.
WaveFormat letter_format(const std::vector<std::string>& words) {
  WaveFormat format = FORMAT_BY_EXTENSION;
  for (const std::string& word : words) {
    if (!is_option_group(word)) continue;
    for (std::size_t i = 1; i < word.size(); ++i) {
      const char letter = word[i];
      if (letter == 'f' || letter == 'o') break;
      FUZZ_CHECK(letter == 'd' || letter == 'w');
      format = letter == 'd' ? FORMAT_OFFSET8 : FORMAT_LINEAR16;
    }
  }
  return format;
}

const std::string* first_name(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (!is_option_group(word)) return &word;
  }
  return nullptr;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The C library's strtod reads the same numbers once the D exponent letter is
// spelled E and the letters that would start hexadecimal, infinity or NaN
// notation are replaced by a byte that ends every number.
void check_read_frequency(const std::string& word) {
  std::string c_text = word;
  for (char& c : c_text) {
    if (c == 'd' || c == 'D') c = 'e';
    if (std::strchr("xXiInN", c) != nullptr) c = '#';
  }
  const double expected = std::strtod(c_text.c_str(), nullptr);
  FUZZ_CHECK(same_bits(read_frequency(word), expected));
}

// 10^16 is a multiple of 2^16, so the low 16 bits of a decimal number depend
// only on its last 16 digits, which fit a 64-bit integer.
void check_read_output(std::string_view word) {
  std::size_t i = 0;
  while (i < word.size() && (word[i] == ' ' || word[i] == '\t')) ++i;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  std::size_t end = i;
  while (end < word.size() && word[end] >= '0' && word[end] <= '9') ++end;
  const std::size_t first = end - i > 16 ? end - 16 : i;
  const std::string digits(word.substr(first, end - first));
  std::uint64_t value = digits.empty() ? 0 : std::strtoull(digits.c_str(), nullptr, 10);
  if (negative) value = 0 - value;
  FUZZ_CHECK(read_output(word) == static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF)));
}

std::vector<const char*> argv_of(const std::vector<std::string>& words) {
  std::vector<const char*> argv{"snrl"};
  for (const std::string& word : words) argv.push_back(word.c_str());
  return argv;
}

bool same_command(const CommandLine& a, const CommandLine& b) {
  if (a.outcome != b.outcome || a.option_character != b.option_character) return false;
  if (a.outcome != Outcome::run) return true;
  return same_bits(a.options.frequency, b.options.frequency) && a.options.output == b.options.output &&
         a.options.format == b.options.format && std::strcmp(a.options.wave_name, b.options.wave_name) == 0;
}

void check_sound(const CommandLine& result, const std::vector<std::string>& words, CharSet charset) {
  const PlayOptions& options = result.options;
  FUZZ_CHECK(options.format == FORMAT_LINEAR16 || options.format == FORMAT_OFFSET8);
  FUZZ_CHECK(options.output == 0 || options.output == 1);
  FUZZ_CHECK(options.frequency >= FREQUENCY_MIN && options.frequency <= FREQUENCY_MAX);

  const void* nul = std::memchr(options.wave_name, '\0', sizeof options.wave_name);
  FUZZ_CHECK(nul != nullptr);
  const std::string_view name(options.wave_name);
  FUZZ_CHECK(!name.empty() && name.size() < WAVE_NAME_SIZE);

  // The name is the first name argument with each byte kept or upper-cased,
  // and ".DAT" after it exactly when it had no extension.
  const std::string* typed = first_name(words);
  FUZZ_CHECK(typed != nullptr);
  const bool had_extension = !split_path(*typed, charset).extension.empty();
  FUZZ_CHECK(name.size() == typed->size() + (had_extension ? 0 : 4));
  if (!had_extension) FUZZ_CHECK(name.substr(typed->size()) == ".DAT");
  for (std::size_t i = 0; i < typed->size(); ++i) {
    const char was = (*typed)[i];
    FUZZ_CHECK(name[i] == was || (was >= 'a' && was <= 'z' && name[i] == was - 'a' + 'A'));
  }
  // Upper-cased: a second pass changes nothing.
  char again[WAVE_NAME_SIZE];
  std::memcpy(again, options.wave_name, sizeof again);
  upper_name(again, charset);
  FUZZ_CHECK(std::memcmp(again, options.wave_name, sizeof again) == 0);

  const WaveFormat chosen = letter_format(words);
  if (chosen != FORMAT_BY_EXTENSION) {
    FUZZ_CHECK(options.format == chosen);
  } else {
    const std::string_view extension = split_path(name, charset).extension;
    FUZZ_CHECK(extension == (options.format == FORMAT_OFFSET8 ? ".DAT" : ".WAV"));
  }

  // A -d or -w at the end sets the form and nothing else.
  for (const char* letter : {"-d", "-w"}) {
    std::vector<std::string> longer = words;
    longer.emplace_back(letter);
    const CommandLine forced = parse_command_line(argv_of(longer), charset);
    FUZZ_CHECK(forced.outcome == Outcome::run);
    FUZZ_CHECK(forced.options.format == (letter[1] == 'd' ? FORMAT_OFFSET8 : FORMAT_LINEAR16));
    FUZZ_CHECK(same_bits(forced.options.frequency, options.frequency));
    FUZZ_CHECK(forced.options.output == options.output);
    FUZZ_CHECK(std::strcmp(forced.options.wave_name, options.wave_name) == 0);
  }
}

void check_outcome(const CommandLine& result, const std::vector<std::string>& words, CharSet charset) {
  const int status = exit_status(result.outcome);
  const bool succeeds = result.outcome == Outcome::run || result.outcome == Outcome::usage;
  FUZZ_CHECK(status == (succeeds ? EXIT_STATUS_SUCCESS : EXIT_STATUS_FAILURE));
  report_outcome(result.outcome, result.option_character, settings_notice(), null_stream(), null_stream());

  switch (result.outcome) {
    case Outcome::no_arguments:
      FUZZ_CHECK(words.empty());
      break;
    case Outcome::invalid_option:
      FUZZ_CHECK(!result.option_character.empty() && result.option_character.size() <= 4);
      break;
    case Outcome::wavename_too_long: {
      const std::string* typed = first_name(words);
      FUZZ_CHECK(typed != nullptr && typed->size() > WAVE_NAME_SIZE - 1 - 4);
      break;
    }
    case Outcome::run:
      check_sound(result, words, charset);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words;
  if (size > 0) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (;;) {
      const std::size_t nul = input.find('\0', start);
      words.emplace_back(input.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start));
      if (nul == std::string_view::npos) break;
      start = nul + 1;
    }
  }
  const std::vector<const char*> argv = argv_of(words);

  bool ascii = true;
  for (std::size_t i = 0; i < size; ++i) ascii = ascii && data[i] < 0x80;

  CommandLine first;
  for (const CharSet charset : CHARSETS) {
    const CommandLine result = parse_command_line(argv, charset);
    check_outcome(result, words, charset);
    if (charset == CHARSETS[0]) {
      first = result;
    } else if (ascii) {
      FUZZ_CHECK(same_command(result, first));
    }
  }

  for (const std::string& word : words) {
    check_read_frequency(word);
    check_read_output(word);
  }
  return 0;
}
