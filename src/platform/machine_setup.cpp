// The machine of a real run, made from the environment's settings.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fault.h"
#include "platform/machine.h"
#include "platform/settings.h"

namespace {
Machine* run_machine = nullptr;

[[noreturn]] void refuse(const std::string& line) {
  std::fflush(stdout);
  std::fputs(line.c_str(), stderr);
  std::exit(1);
}

// At program exit the machine's time ends: the sound is completed (the file
// renamed over its target, the device drained). A failure there must not
// become status 0, so it ends the process with status 1 on the spot.
void finish_at_exit() {
  std::string error;
  if (!run_machine->finish(error)) machine_fail(error.c_str());
}
}  // namespace

Machine* Machine::create_from_environment() {
  MachineSettings settings;
  std::string error;
  if (!parse_settings(settings_from_environment(), settings, error)) refuse(error);

  MachineConfig config;
  config.clock_hz = settings.clock_hz;
  if (!settings.trace_path.empty()) {
    config.trace_file = std::fopen(settings.trace_path.c_str(), "w");
    if (!config.trace_file)
      refuse("error: SNRL_TRACE=" + settings.trace_path + ": cannot create the trace file: " +
             std::strerror(errno) + "\n");
    config.trace = std::make_unique<Trace>(config.trace_file);
    config.trace_name = settings.trace_path;
  }
  if (settings.audio != MachineSettings::Audio::none) {
    SoundSettings sound;
    sound.target = settings.audio == MachineSettings::Audio::file ? SoundSettings::Target::file
                                                                  : SoundSettings::Target::device;
    sound.device_name = settings.device_name;
    sound.path = settings.audio_path;
    sound.rate = settings.rate;
    sound.clock_hz = settings.clock_hz;
    config.sound = Sound::open(sound, error);
    if (!config.sound) refuse(error);
  }
  run_machine = new Machine(std::move(config));
  std::atexit(finish_at_exit);
  return run_machine;
}
