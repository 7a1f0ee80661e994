// What happens on the host before the player's first instruction, as DOS
// and the machine would have it: called once, first thing in main.
//
// - The machine is switched on before DOS runs the program: its settings
//   (settings.h) are read and checked first, and a bad value is one
//   "error: " line and status 1 with nothing else printed.
//   SNRL_AUDIO=device:? prints the audio devices' names, one a line, and
//   ends the program with status 0 (status 1 and one line when there are
//   none).
// - SIGXFSZ is ignored, so that a write past a file-size limit (the trace,
//   the audio file) fails with EFBIG and is reported like any other failed
//   write instead of killing the process without a word.
// - Standard output is checked at exit, as coreutils does: a line that
//   could not be written (a full disk, a closed descriptor) is one "error: "
//   line on standard error and exit status 1, never status 0 with the
//   output lost.
// - An exception that nothing catches (no memory where nothing expected
//   to run out) is one "error: " line and status 1, the sound output
//   abandoned first, never abort().
#pragma once

void dos_start();
