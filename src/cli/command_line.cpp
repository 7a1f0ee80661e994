#include "cli/command_line.h"

#include <cstring>
#include <string_view>

#include "cli/number_readers.h"
#include "wave/wave_name.h"

namespace {

CommandLine ending(Outcome outcome) {
  CommandLine result;
  result.outcome = outcome;
  return result;
}

// -f or -o with nothing after the letter, and what came next.
CommandLine needs_value(Outcome outcome, std::string_view group, std::span<const char* const> argv, std::size_t a) {
  CommandLine result = ending(outcome);
  result.option_group = std::string(group);
  if (a + 1 < argv.size()) result.next_argument = argv[a + 1];
  return result;
}

// The name as typed must fit the buffer with its NUL; the default extension
// is checked for room when it is added.
constexpr std::size_t WAVE_NAME_MAX_TYPED = WAVE_NAME_SIZE - 1;

}  // namespace

CommandLine parse_command_line(std::span<const char* const> argv, CharSet charset) {
  if (argv.size() < 2) return ending(Outcome::no_arguments);

  CommandLine result;
  PlayOptions& options = result.options;
  std::string_view wave_name;
  int names_seen = 0;

  for (std::size_t a = 1; a < argv.size(); ++a) {
    const std::string_view arg(argv[a]);
    const bool option_group = !arg.empty() && (arg[0] == '-' || arg[0] == '/');
    if (!option_group) {
      // Only the first name counts; the rest are passed over in silence.
      if (names_seen == 0) wave_name = arg;
      ++names_seen;
      continue;
    }

    for (std::size_t i = 1; i < arg.size();) {
      const std::size_t length = name_char_length(arg, i, charset);
      const char letter = length == 1 ? arg[i] : '\0';
      // f and o take the whole rest of the argument as their value.
      const std::string_view rest = arg.substr(i + 1);
      if (letter == 'd') {
        options.format = FORMAT_OFFSET8;
      } else if (letter == 'w') {
        options.format = FORMAT_LINEAR16;
      } else if (letter == 'f') {
        if (rest.empty()) return needs_value(Outcome::f_needs_value, arg, argv, a);
        options.frequency = read_frequency(rest);
        break;
      } else if (letter == 'o') {
        if (rest.empty()) return needs_value(Outcome::o_needs_value, arg, argv, a);
        const std::int16_t value = read_output(rest);
        options.output = (value == 0 || value == 1) ? value : OUTPUT_INVALID;
        break;
      } else if (letter == '?') {
        return ending(Outcome::usage);
      } else {
        CommandLine invalid = ending(Outcome::invalid_option);
        invalid.option_character = std::string(arg.substr(i, length));
        invalid.option_group = std::string(arg);
        return invalid;
      }
      i += length;
    }
  }

  // Not (in range), so that a value that compares unordered fails too.
  if (!(options.frequency >= FREQUENCY_MIN && options.frequency <= FREQUENCY_MAX)) {
    result.outcome = Outcome::frequency_out_of_range;
    return result;
  }
  if (options.output == OUTPUT_INVALID) return ending(Outcome::invalid_output_port);
  if (wave_name.empty()) return ending(Outcome::wavename_not_specified);

  if (wave_name.size() > WAVE_NAME_MAX_TYPED) return ending(Outcome::wavename_too_long);
  std::memcpy(options.wave_name, wave_name.data(), wave_name.size());
  options.wave_name[wave_name.size()] = '\0';
  // The extension goes on whatever -d or -w said: -w SONG reads SONG.DAT.
  if (!add_default_ext(options.wave_name, sizeof options.wave_name, ".DAT", charset)) {
    return ending(Outcome::wavename_too_long);
  }
  std::memcpy(options.typed_name, options.wave_name, sizeof options.typed_name);
  upper_name(options.wave_name, charset);

  if (options.format == FORMAT_BY_EXTENSION) {
    if (compare_ext(options.wave_name, ".DAT", charset) == 0) {
      options.format = FORMAT_OFFSET8;
    } else if (compare_ext(options.wave_name, ".WAV", charset) == 0) {
      options.format = FORMAT_LINEAR16;
    } else {
      return ending(Outcome::unknown_extension);
    }
  }
  return result;
}
