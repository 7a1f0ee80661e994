#include "host/linux_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "host/sound_output.h"
#include "platform/machine_fault.h"
#include "platform/text_trace.h"
#include "platform/vcd_trace.h"
#include "posix/dump_date.h"
#include "version.h"

namespace {

// Two names of one existing file, or the same spelling of one not made yet.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  return a == b;
}

}  // namespace

LinuxHost::~LinuxHost() { abandon(); }

bool LinuxHost::path_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// An output must not destroy the wave it was made from, nor the other output.
void LinuxHost::refuse_clobbering() const {
  const bool audio_file = settings_.audio == MachineSettings::Audio::file;
  if (audio_file && files_.was_read(settings_.audio_path.c_str()))
    machine_fail("error: SNRL_AUDIO=" + settings_.audio_path + " is the wave being played; name another file.");
  if (settings_.trace_path.empty()) return;
  if (files_.was_read(settings_.trace_path.c_str()))
    machine_fail("error: SNRL_TRACE=" + settings_.trace_path + " is the wave being played; name another file.");
  if (audio_file && same_file(settings_.trace_path, settings_.audio_path))
    machine_fail("error: SNRL_TRACE and SNRL_AUDIO name the same file (" + settings_.trace_path + ").");
}

std::unique_ptr<Sound> LinuxHost::open_sound() const {
  std::string error;
  std::unique_ptr<Sound> sound = open_sound_output(settings_, error);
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

Machine& LinuxHost::switch_on() {
  switched_on_ = true;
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
  if (settings_.audio == MachineSettings::Audio::device && settings_.progress && wave_samples_ > 0 &&
      ::isatty(STDOUT_FILENO)) {
    progress_ = std::make_unique<ProgressLine>(stdout, settings_.clock_hz, wave_samples_);
    config.observer = progress_.get();
  }
  machine_ = std::make_unique<Machine>(std::move(config));
  return *machine_;
}

void LinuxHost::finish() {
  if (!machine_) return;
  if (trace_) {
    std::string error;
    // A write that failed, now or before, is the commit's failure, with its
    // errno.
    trace_->finish(machine_->clock());
    trace_.reset();
    if (!trace_file_->commit(error)) {
      machine_->abandon();
      machine_fail(error);
    }
  }
  machine_->finish();
}

void LinuxHost::abandon() {
  if (machine_) machine_->abandon();
  trace_.reset();
  if (trace_file_) trace_file_->discard();
}
