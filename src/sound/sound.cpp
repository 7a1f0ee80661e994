#include "sound/sound.h"

#include "sound/device_sound.h"
#include "sound/file_sound.h"

std::unique_ptr<Sound> Sound::open(const SoundSettings& settings, std::string& error) {
  if (settings.rate == 0 || settings.clock_hz == 0) {
    error = "error: the output rate and the timer clock must be above 0.\n";
    return nullptr;
  }
  if (settings.target == SoundSettings::Target::file) return open_file_sound(settings, error);
  return open_device_sound(settings, error);
}
