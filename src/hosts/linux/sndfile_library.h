// libsndfile's calls, loaded from the shared library at run time instead of
// linked into the program.
//
// Linked, libsndfile brings its codec libraries (FLAC, Vorbis, Opus, MPEG
// audio, LAME), which the dynamic loader would find, map and relocate at
// every start, before main. Loaded when a .flac, .ogg, .opus or .mp3 file opens, only a run that
// writes one pays for them (file_sink.cpp writes .wav files itself).
#pragma once

#include <sndfile.h>

#include <string>

struct SndfileCalls {
  decltype(&sf_open_virtual) open_virtual;
  decltype(&sf_command) command;
  decltype(&sf_write_short) write_short;
  decltype(&sf_close) close;
  decltype(&sf_strerror) strerror;
  decltype(&sf_error_number) error_number;
};

// The calls, the library loaded by the first call and kept for the rest of
// the process. Null when the library cannot be loaded or lacks one of them;
// reason (which may be null) then says why, in one line.
const SndfileCalls* sndfile_calls(std::string* reason);
