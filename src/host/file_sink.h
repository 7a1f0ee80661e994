// Samples into a .wav (16-bit PCM) or .flac (16-bit) file, mono, as fast as
// the machine makes them: the .wav file written here, the .flac file
// through libsndfile, which is loaded only then.
//
// The file is written beside its target as a temporary file (temp_file.h)
// and takes the target's name only once complete and on the disk (at
// finish(), or when its owner names it); a failed, abandoned or interrupted run leaves an existing target as
// it was. libsndfile writes through callbacks of ours, so that every system
// error, of the .wav file's writes and of every write, seek and tell of
// libsndfile's, the header rewrite at close and FLAC's buffered frames
// included, reaches the user with its errno.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sound/sink.h"

class TempFile;

// path must end in .wav or .flac (any case). Fails before any sample with
// one "error: " line naming the path and the reason: a missing or
// unwritable folder, a target that is not a regular file or may not be
// written, libsndfile missing for a .flac file.
std::unique_ptr<Sink> open_file_sink(const std::string& path, std::uint32_t rate, std::string& error);
// The same, written into file, which the caller owns and which outlives the
// sink: finish() leaves the file complete and on the disk under its
// temporary name (TempFile::to_disk), for the caller to name together with
// its other outputs (prepare_name, take_name, sync_folder) or to discard.
std::unique_ptr<Sink> open_file_sink(TempFile& file, const std::string& path, std::uint32_t rate,
                                     std::string& error);
