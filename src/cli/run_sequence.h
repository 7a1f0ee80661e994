// The run sequence: load the wave, report its size, play it, report the end.
#pragma once

#include "cli/play_options.h"
#include "cli/program.h"
#include "dos/char_set.h"

// Prints "Loading wave ... ", loads options.wave_name in options.format
// (0 or 1), prints "OK(<bytes>bytes).\n" with the file bytes that became
// samples, tells observer (when there is one) the wave's length, prints
// "Playing wave ... ", plays, prints "END.\n" and releases
// the buffer. Returns the exit status: 0, or 1 after a loader failure (whose
// message the loader printed, and a note which file and why; nothing more
// goes to standard output). Standard output is flushed after each print.
int run_sequence(const PlayOptions& options, CharSet charset, RunObserver* observer);
