// snrl: plays a PC-9800 wave file through the beep speaker or the printer
// port.
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "cli/command_line.h"
#include "cli/messages.h"
#include "cli/run_sequence.h"
#include "platform/dos_start.h"

int main(int argc, char** argv) {
  dos_start();
  // Names arrive in the locale's encoding; how their bytes form characters
  // is settled once, here.
  std::setlocale(LC_CTYPE, "");
  const CharSet charset = charset_for_codeset(nl_langinfo(CODESET));

  const CommandLine command =
      parse_command_line(std::span<const char* const>(argv, static_cast<std::size_t>(argc)), charset);
  if (command.outcome != Outcome::run) {
    report_outcome(command.outcome, command.option_character, stdout, stderr);
    if (command.outcome == Outcome::invalid_option) report_path_hint(command.option_group, stderr);
    std::exit(exit_status(command.outcome));
  }
  std::exit(run_sequence(command.options, charset));
}
