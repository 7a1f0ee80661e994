// The program: what DOS runs when the user types snrl and its arguments.
#pragma once

#include <span>
#include <string_view>

#include "dos/char_set.h"
#include "dos/host.h"

// What the host hands the program with its command line.
struct RunParameters {
  std::span<const char* const> argv;  // argv[0] is the program's name
  CharSet charset = CharSet::utf8;    // of the names in argv
  // The banner's line about the machine under the program and its
  // settings, without its newline: the host's to say, under 80 columns.
  std::string_view machine_notice;
};

// Reads argv[1 ..], reports what the command line comes to and, when it
// asks for sound, runs the sequence that loads and plays the wave. Returns
// the exit status. A failure of the machine under the program
// (machine_fault.h) is thrown to the caller, the host.
int run_program(const RunParameters& run);

// A whole run on host, installed with use_host: the program, then the end
// of the machine's time (Host::finish). A fault of the machine, no memory
// or any other exception out of either is one "error: " line on standard
// error, after the open "Playing wave ... " line has been ended, the
// outputs abandoned and status 1. Returns the exit status.
int run_on_host(Host& host, const RunParameters& run);
