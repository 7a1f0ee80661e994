// Plays a beeper tone through the audio device for a number of seconds of
// machine time, for measuring what real-time playback costs in CPU time.
//
// Usage: snrl_realtime_sound SECONDS   (SDL_AUDIODRIVER picks the backend)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "beep_pattern.h"
#include "hosts/linux/sound_output.h"

int main(int argc, char** argv) {
  const double seconds = argc == 2 ? std::atof(argv[1]) : 0.0;
  if (seconds <= 0.0 || seconds > 600.0) {
    std::fputs("usage: snrl_realtime_sound SECONDS (0 to 600)\n", stderr);
    return 1;
  }
  constexpr std::uint32_t PERIOD = 111;  // 22.05 kHz at 2.4576 MHz
  const auto samples = tone_samples(static_cast<std::size_t>(seconds * 2457600 / PERIOD), 22140.0);
  MachineSettings settings;  // the default device at 48 kHz
  std::string error;
  auto sound = open_sound_output(settings, error);
  if (!sound || !play_beep(*sound, samples, PERIOD, error)) {
    std::fputs(error.c_str(), stderr);
    return 1;
  }
  return 0;
}
