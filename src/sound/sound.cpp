// Placeholder until the audio outputs land.
#include "sound/sound.h"

std::unique_ptr<Sound> Sound::open(const SoundSettings&, std::string& error) {
  error = "error: sound output is not built yet; use SNRL_AUDIO=none.\n";
  return nullptr;
}
