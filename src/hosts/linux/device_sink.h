// Samples on an audio device through SDL2's audio subsystem, in real time.
//
// Push model: write() queues the samples with SDL_QueueAudio; once four
// device buffers (some 340 ms) are queued it sleeps until two remain, which
// paces the machine to the device's clock with a few wake-ups a second. The
// device starts once the queue is first full. finish() waits until the
// queue is empty and one more device buffer has played.
// SDL_AUDIODRIVER chooses the backend as usual; SDL installs no signal
// handlers, so SIGINT and SIGTERM end the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sound/sink.h"

// Opens the device called name, or the default device when it is empty, for
// signed 16-bit mono at rate; a device that insists on another rate gets
// that rate (Sink::rate). Fails with one "error: " line giving SDL's reason
// and pointing at SNRL_AUDIO=FILE.wav.
std::unique_ptr<Sink> open_device_sink(const std::string& name, std::uint32_t rate, std::string& error);

// The names of the output devices that open_device_sink takes, as the
// backend SDL_AUDIODRIVER chooses lists them. false, with error set to one
// "error: " line, when there is no audio at all or no device to name.
bool list_audio_devices(std::vector<std::string>& names, std::string& error);
