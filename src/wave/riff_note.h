// A wave file with a RIFF WAVE header plays as raw samples, header and all,
// as on the original; the user is told what the header says, in one line on
// standard error:
//
//   note: VOICE.WAV starts with a RIFF header (22050 Hz, 1 channel, 16-bit);
//   it is played as raw samples
//
// (one line). The fields come from the "fmt " chunk among the first 4 KB;
// those that cannot be read are left out, the parentheses too when none
// can. A file without the header gets no note. Nothing here changes what
// is played or the exit status.
#pragma once

#include "platform/char_set.h"

void note_riff_header(const char* name, CharSet charset);
