// The program: what DOS runs when the user types snrl and its arguments.
#pragma once

#include <span>

#include "platform/char_set.h"

// Reads argv[1 ..] (argv[0] is the program's name), reports what the command
// line comes to and, when it asks for sound, runs the sequence that loads
// and plays the wave. Returns the exit status. Names are in charset. A
// failure of the machine under the program (machine_fault.h) is thrown to
// the caller, the host.
int run_program(std::span<const char* const> argv, CharSet charset);
