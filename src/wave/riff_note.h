// A wave file with a RIFF WAVE header plays as raw samples, header and all,
// as on the original; the user is told what the header says, in one line on
// standard error:
//
//   note: VOICE.WAV starts with a RIFF header (22050 Hz, 1 channel, 16-bit);
//   it is played as raw samples
//
// (one line). The fields come from the "fmt " chunk among the first 4 KB;
// those that cannot be read are left out, the parentheses too when none
// can. A header that gives them is followed by hints: the -f that plays it
// at the header's rate, and where its channels or its sample size will not
// play as recorded in the form it is read in, what is heard instead and the
// sox line that makes a file that plays as recorded. A file without the
// header gets nothing. Nothing here changes what is played or the exit
// status.
#pragma once

#include "dos/char_set.h"

// name is read as 16-bit samples when sixteen_bit, else as 8-bit.
void note_riff_header(const char* name, bool sixteen_bit, CharSet charset);
