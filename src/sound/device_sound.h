// Sound on an audio device through SDL2's audio subsystem, in real time.
//
// Push model: each rendered chunk goes to SDL_QueueAudio, and advance then
// sleeps while more than about 50 ms stays queued, which paces the machine
// to the device's clock. finish waits until the queue is empty and one more
// device buffer has played. SDL_AUDIODRIVER chooses the backend as usual;
// SDL installs no signal handlers, so SIGINT and SIGTERM end the program.
#pragma once

#include <memory>
#include <string>

#include "sound/sound.h"

// Opens settings.device_name, or the default device when it is empty, for
// signed 16-bit mono at settings.rate; a device that insists on another rate
// gets that rate, and the synthesis follows it. Fails with one "error: "
// line giving SDL's reason and pointing at SNRL_AUDIO=FILE.wav.
std::unique_ptr<Sound> open_device_sound(const SoundSettings& settings, std::string& error);
