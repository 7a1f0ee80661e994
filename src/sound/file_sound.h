// Sound into a .wav (16-bit PCM) or .flac (16-bit) file, mono, through
// libsndfile, as fast as the machine runs. The file is written under a
// temporary name beside the target (temp_file.h) and renamed over it by
// finish; a failed, abandoned or interrupted run leaves the target as it was.
#pragma once

#include <memory>
#include <string>

#include "sound/sound.h"

// settings.path must end in .wav or .flac (any case). Fails before any
// sample with one "error: " line naming the path and the reason. Sets
// SIGXFSZ to be ignored, so that a write past a file-size limit fails with
// EFBIG and is reported instead of killing the process.
std::unique_ptr<Sound> open_file_sound(const SoundSettings& settings, std::string& error);
