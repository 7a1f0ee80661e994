// libsndfile's calls, loaded from the shared library at run time instead of
// linked into the program.
//
// Linked, libsndfile brings its codec libraries (FLAC, Vorbis, Opus, MPEG
// audio, LAME) that the dynamic loader finds, maps and relocates at every
// start, before main: about 2 ms, a tenth of rendering the longest wave to a
// file. Loaded here, on a thread of the file output while the machine is
// already running, the cost leaves the program's start, and a run to the
// device or to no sound never pays it.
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
// the process; any thread may call, and calls made while the first is still
// loading wait for it. Null when the library cannot be loaded or lacks one
// of them; reason (which may be null) then says why, in one line.
const SndfileCalls* sndfile_calls(std::string* reason);
