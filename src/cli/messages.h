// Every way the command line can end, with its text and exit status, in one
// table.
#pragma once

#include <cstdio>
#include <string_view>

inline constexpr int EXIT_STATUS_SUCCESS = 0;
inline constexpr int EXIT_STATUS_FAILURE = 1;

// What the command line comes to, in the order the parser can discover them
// (after the first two, which end parsing at once wherever they are met).
enum class Outcome {
  run,                     // sound: load and play
  usage,                   // -? : banner on standard output
  no_arguments,            // banner on standard error
  f_needs_value,           // "error: 'f' option needs value."
  o_needs_value,           // "error: 'o' option needs value."
  invalid_option,          // "error: invalid option.(%c)"
  frequency_out_of_range,  // "error: sampling frequency is out of range."
  invalid_output_port,     // "error: invalid output port."
  wavename_not_specified,  // "error: wavename is not specified."
  wavename_too_long,       // "error: wavename is too long."
  unknown_extension,       // "error: unknown extension."
};

// The exit status that ends the program for outcome.
int exit_status(Outcome outcome);

// Writes the usage banner to stream, machine_notice (a line of the host's
// about the machine under the program, without its newline) its line 2.
void print_usage(std::FILE* stream, std::string_view machine_notice);

// Writes what outcome shows: the banner to out (usage) or to err
// (no_arguments), or the outcome's one message to err, invalid_option
// showing option_character (the bytes of the offending character) between
// its parentheses. Writes nothing for run.
void report_outcome(Outcome outcome, std::string_view option_character, std::string_view machine_notice,
                    std::FILE* out, std::FILE* err);
