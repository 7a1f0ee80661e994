// The machine of a real run, made from the environment's settings.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_file.h"
#include "platform/fault.h"
#include "platform/machine.h"
#include "platform/settings.h"
#include "platform/text_trace.h"
#include "platform/vcd_trace.h"

namespace {
Machine* run_machine = nullptr;

[[noreturn]] void refuse(const std::string& line) {
  std::fflush(stdout);
  put_error_line(line.c_str());
  std::exit(1);
}

// At program exit the machine's time ends: the sound is completed (the file
// renamed over its target, the device drained). A failure there must not
// become status 0, so it ends the process with status 1 on the spot.
// Two names of one existing file, or the same spelling of one not made yet.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return a == b;
}

// An output must not destroy the wave it was made from, nor the other output.
void refuse_clobbering(const MachineSettings& settings) {
  const bool audio_file = settings.audio == MachineSettings::Audio::file;
  if (audio_file && dos_file_was_read(settings.audio_path.c_str()))
    refuse("error: SNRL_AUDIO=" + settings.audio_path + " is the wave being played; name another file.\n");
  if (settings.trace_path.empty()) return;
  if (dos_file_was_read(settings.trace_path.c_str()))
    refuse("error: SNRL_TRACE=" + settings.trace_path + " is the wave being played; name another file.\n");
  if (audio_file && same_file(settings.trace_path, settings.audio_path))
    refuse("error: SNRL_TRACE and SNRL_AUDIO name the same file (" + settings.trace_path + ").\n");
}

void finish_at_exit() {
  set_progress_line_open(false);
  std::string error;
  if (!run_machine->finish(error)) machine_fail(error.c_str());
}

Machine* create_machine() {
  MachineSettings settings;
  std::string error;
  if (!parse_settings(settings_from_environment(), settings, error)) refuse(error);

  refuse_clobbering(settings);

  MachineConfig config;
  config.clock_hz = settings.clock_hz;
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
  // The trace file is created last, so that a sound that fails to open
  // leaves an existing file of that name as it was.
  if (!settings.trace_path.empty()) {
    config.trace_file = std::fopen(settings.trace_path.c_str(), "w");
    if (!config.trace_file) {
      const int saved = errno;
      if (config.sound) config.sound->abandon();
      refuse("error: SNRL_TRACE=" + settings.trace_path + ": cannot create the trace file: " +
             std::strerror(saved) + "\n");
    }
    if (settings.trace_vcd) {
      config.trace = std::make_unique<VcdTrace>(config.trace_file, settings.clock_hz, VcdTrace::date_now(),
                                                "snrl " SNRL_VERSION);
    } else {
      config.trace = std::make_unique<TextTrace>(config.trace_file);
    }
    config.trace_name = settings.trace_path;
  }
  // The time played, where a user watches it: playing on the device, on a
  // terminal. A file or no sound ends in milliseconds.
  if (settings.audio == MachineSettings::Audio::device && settings.progress && progress_wave_samples() > 0 &&
      isatty(STDOUT_FILENO))
    config.progress = std::make_unique<ProgressLine>(stdout, settings.clock_hz, progress_wave_samples());
  run_machine = new Machine(std::move(config));
  std::atexit(finish_at_exit);
  return run_machine;
}
}  // namespace

Machine* Machine::create_from_environment() {
  set_progress_line_open(true);
  // No memory for the machine is one line like any other failure; the
  // unwinding has removed what was made (the audio file's temporary).
  try {
    return create_machine();
  } catch (const std::bad_alloc&) {
    refuse("error: out of memory\n");
  }
}

