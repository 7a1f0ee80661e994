/*
 * Turns the outcome of parsing into the text the user sees and the status the process exits with.
 * Both come from one constant table searched by outcome, so a message and its status are changed
 * in the same row. The usage banner is printed by code of its own, to out when it was asked for
 * and to err when there were no arguments. Nothing here exits; that is left to the caller.
 */
#include "cli/messages.h"

#include <string>

namespace {

constexpr const char* VERSION_TEXT = "Version 1.01 94-10-17";

struct OutcomeText {
  Outcome outcome;
  // An outcome with null here needs its own case in report_outcome, since the default there hands
  // the text straight to fputs.
  const char* text;  // null where the banner is shown instead
  int status;
};

constexpr OutcomeText OUTCOME_TEXTS[] = {
    {Outcome::run, nullptr, EXIT_STATUS_SUCCESS},
    {Outcome::usage, nullptr, EXIT_STATUS_SUCCESS},
    {Outcome::no_arguments, nullptr, EXIT_STATUS_FAILURE},
    {Outcome::f_needs_value, "error: 'f' option needs value.\n", EXIT_STATUS_FAILURE},
    {Outcome::o_needs_value, "error: 'o' option needs value.\n", EXIT_STATUS_FAILURE},
    // A format: the option character's bytes go between the parentheses.
    {Outcome::invalid_option, "error: invalid option.(%.*s)\n", EXIT_STATUS_FAILURE},
    {Outcome::frequency_out_of_range, "error: sampling frequency is out of range.\n", EXIT_STATUS_FAILURE},
    {Outcome::invalid_output_port, "error: invalid output port.\n", EXIT_STATUS_FAILURE},
    {Outcome::wavename_not_specified, "error: wavename is not specified.\n", EXIT_STATUS_FAILURE},
    {Outcome::wavename_too_long, "error: wavename is too long.\n", EXIT_STATUS_FAILURE},
    {Outcome::unknown_extension, "error: unknown extension.\n", EXIT_STATUS_FAILURE},
};

const OutcomeText& text_of(Outcome outcome) {
  for (const OutcomeText& entry : OUTCOME_TEXTS) {
    if (entry.outcome == outcome) return entry;
  }
  // Reached only by an outcome without a row, which then counts as run: null text and status 0. A
  // new Outcome therefore needs a row above.
  return OUTCOME_TEXTS[0];
}

}  // namespace

int exit_status(Outcome outcome) { return text_of(outcome).status; }

void print_usage(std::FILE* stream, std::string_view machine_notice) {
  std::fprintf(stream, "Sonorel for PC-9800  %s\n", VERSION_TEXT);
  // The machine under the program and the settings the environment gives
  // it (the command line is the program's), as the host names them.
  std::fprintf(stream, "%.*s\n", static_cast<int>(machine_notice.size()), machine_notice.data());
  std::fputs("\n", stream);
  std::fputs("usage: snrl [-f<n>] [-o<n>] [-d|-w] <wavename>\n", stream);
  std::fputs("\t-f<n>: sampling frequency(1.0-44.1[KHz], default = 22.05)\n", stream);
  std::fputs("\t-o<n>: output(0:beep speaker, 1:printer port, default = 0)\n", stream);
  std::fputs("\t   -d: 8bit offsetted binary wave(*.dat)\n", stream);
  std::fputs("\t   -w: 16bit linear wave(*.wav)\n", stream);
}

void report_outcome(Outcome outcome, std::string_view option_character, std::string_view machine_notice,
                    std::FILE* out, std::FILE* err) {
  switch (outcome) {
    case Outcome::run:
      return;
    case Outcome::usage:
      print_usage(out, machine_notice);
      return;
    case Outcome::no_arguments:
      print_usage(err, machine_notice);
      return;
    case Outcome::invalid_option:
      // The precision bounds the read, so the view needs no NUL, and a two-byte character passes 2
      // and prints whole. The row's text must keep exactly this one conversion.
      std::fprintf(err, text_of(outcome).text, static_cast<int>(option_character.size()), option_character.data());
      return;
    default:
      std::fputs(text_of(outcome).text, err);
      return;
  }
}
