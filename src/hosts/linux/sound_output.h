// The sound of a run on Linux: the synthesis and the sink the settings
// choose, a .wav or .flac file through libsndfile (file_sink.h) or the audio
// device through SDL 2 (device_sink.h).
#pragma once

#include <memory>
#include <string>

#include "hosts/common/settings.h"
#include "sound/sound.h"

class TempFile;

// Null for SNRL_AUDIO=none. On failure returns null and sets error to one
// line, "error: ...\n", that names the file or the device and the reason.
// With sound_file given, a file output is written into it and left on the
// disk unnamed at the sound's finish, for the caller to name
// (open_file_sink's second form).
std::unique_ptr<Sound> open_sound_output(const MachineSettings& settings, std::string& error,
                                         TempFile* sound_file = nullptr);
