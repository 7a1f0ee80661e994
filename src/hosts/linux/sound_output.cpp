/*
 * Opens the sink that the audio setting chooses and moves it into a new Sound.
 */
#include "hosts/linux/sound_output.h"

#include <exception>
#include <new>
#include <stdexcept>

#include "hosts/linux/device_sink.h"
#include "hosts/linux/file_sink.h"

std::unique_ptr<Sound> open_sound_output(const MachineSettings& settings, std::string& error,
                                         TempFile* sound_file) {
  std::unique_ptr<Sink> sink;
  switch (settings.audio) {
    case MachineSettings::Audio::none:
    // Null here leaves error as it was, which sets these choices apart from a failure.
    case MachineSettings::Audio::list_devices: return nullptr;
    case MachineSettings::Audio::file:
      sink = sound_file ? open_file_sink(*sound_file, settings.audio_path, settings.rate, error)
                        : open_file_sink(settings.audio_path, settings.rate, error);
      break;
    case MachineSettings::Audio::device: sink = open_device_sink(settings.device_name, settings.rate, error); break;
  }
  if (!sink) return nullptr;
  try {
    return std::make_unique<Sound>(std::move(sink), settings.clock_hz, settings.speaker);
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception, so without this earlier clause the next one would turn
    // running out of memory into an internal error line.
    throw;
  } catch (const std::exception& e) {
    error = std::string("error: internal error in the sound output: ") + e.what() + "\n";
    return nullptr;
  }
}
