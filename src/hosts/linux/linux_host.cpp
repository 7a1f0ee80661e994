#include "hosts/linux/linux_host.h"

#include <unistd.h>

#include <cstdlib>

#include "hosts/linux/output_path.h"
#include "hosts/linux/sound_output.h"
#include "hosts/linux/standard_output.h"
#include "pc98/machine_fault.h"
#include "trace/text_trace.h"
#include "trace/vcd_trace.h"
#include "hosts/common/dump_date.h"
#include "version.h"

LinuxHost::~LinuxHost() { abandon(); }

// An output must not destroy the wave it was made from, nor the other output.
void LinuxHost::refuse_clobbering() const {
  const bool audio_file = settings_.audio == MachineSettings::Audio::file;
  if (audio_file && files().was_read(settings_.audio_path.c_str()))
    machine_fail(std::string("error: ") + AUDIO_SETTING + "=" + settings_.audio_path + " is the wave being played; name another file.");
  if (settings_.trace_path.empty()) return;
  if (files().was_read(settings_.trace_path.c_str()))
    machine_fail(std::string("error: ") + TRACE_SETTING + "=" + settings_.trace_path + " is the wave being played; name another file.");
  // By the folder and the name, so that two spellings of a file not made
  // yet are one. A path that cannot be resolved fails to open with its own
  // line.
  OutputIdentity trace;
  OutputIdentity audio;
  if (audio_file && output_identity(settings_.trace_path, trace) && output_identity(settings_.audio_path, audio) &&
      same_output(trace, audio))
    machine_fail(std::string("error: ") + TRACE_SETTING + " and " + AUDIO_SETTING + " name the same file (" +
                 settings_.trace_path + ").");
}

std::unique_ptr<Sound> LinuxHost::open_sound() {
  std::string error;
  std::unique_ptr<Sound> sound = open_sound_output(settings_, error, &sound_file_);
  if (!sound && !error.empty()) machine_fail(error);
  return sound;
}

void LinuxHost::open_trace() {
  trace_file_ = std::make_unique<TraceFile>();
  std::string error;
  if (!trace_file_->create(settings_.trace_path, error)) {
    trace_file_.reset();
    machine_fail(error);
  }
  if (settings_.trace_vcd) {
    trace_ = std::make_unique<VcdTrace>(*trace_file_, settings_.clock_hz, dump_date(std::getenv("SOURCE_DATE_EPOCH")),
                                       "snrl " SNRL_VERSION);
  } else {
    trace_ = std::make_unique<TextTrace>(*trace_file_);
  }
}

Machine& LinuxHost::power_on() {
  refuse_clobbering();
  MachineConfig config;
  config.clock_hz = settings_.clock_hz;
  config.sound = open_sound();
  // The trace's file after the sound: a sound that fails to open has not
  // made it.
  if (!settings_.trace_path.empty()) open_trace();
  config.trace = trace_.get();
  // The time played, where a user watches it: playing on the device, on a
  // terminal. A file or no sound ends in milliseconds.
  if (settings_.audio == MachineSettings::Audio::device && settings_.progress && wave_samples() > 0 &&
      ::isatty(STDOUT_FILENO)) {
    progress_ = std::make_unique<ProgressLine>(stdout, settings_.clock_hz, wave_samples());
    config.observer = progress_.get();
  }
  machine_ = std::make_unique<Machine>(std::move(config));
  return *machine_;
}

void LinuxHost::finish() {
  if (!machine_) return;
  try {
    std::string error;
    if (trace_) {
      // A write that failed, now or before, is the trace's failure here,
      // with its errno.
      trace_->finish(machine_->clock());
      trace_.reset();
      if (!trace_file_->to_disk(error)) machine_fail(error);
    }
    // The sound file complete and on the disk, or the device played out.
    machine_->finish();
    // The program's lines are part of the run: when they could not be
    // written, no output takes its name.
    error = standard_output_failure();
    if (!error.empty()) machine_fail(error);
    commit_outputs();
  } catch (...) {
    abandon();
    throw;
  }
}

// Every output is complete and on the disk: each takes its name now, the
// sound file first, with signals held off until both have. Only a failure
// of the trace's rename, after the sound's, leaves one new file.
void LinuxHost::commit_outputs() {
  TempFile* files[2] = {nullptr, nullptr};
  int count = 0;
  if (settings_.audio == MachineSettings::Audio::file) files[count++] = &sound_file_;
  if (trace_file_) files[count++] = &trace_file_->file();
  std::string error;
  bool named = true;
  {
    SignalsHeld held;
    for (int i = 0; i < count && named; ++i) named = files[i]->prepare_name(error);
    for (int i = 0; i < count && named; ++i) named = files[i]->take_name(error);
  }
  if (!named) machine_fail(error);
  std::string sync_error;
  for (int i = 0; i < count; ++i) {
    if (!files[i]->sync_folder(error) && sync_error.empty()) sync_error = error;
  }
  if (!sync_error.empty()) machine_fail(sync_error);
}

void LinuxHost::abandon() {
  if (machine_) machine_->abandon();
  trace_.reset();
  if (trace_file_) trace_file_->discard();
  sound_file_.discard();
}
