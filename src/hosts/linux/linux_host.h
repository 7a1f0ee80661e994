// The Linux host of the program and its machine (dos/host.h): DOS names
// on Linux folders, the machine switched on with the outputs the settings
// name, and the end of the machine's time.
//
// The outputs are opened when the program's first hardware operation
// switches the machine on, after its "Playing wave ... " line: the sound's
// sink (a .wav or .flac file through libsndfile, the audio device through
// SDL 2, or none), then the trace's file, then, where a user watches device
// playback on a terminal, the time played. An output that would overwrite
// the wave being played, or the other output (the same folder and name,
// however spelled), is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hosts/common/posix_host.h"
#include "hosts/common/settings.h"
#include "hosts/linux/progress_line.h"
#include "hosts/linux/trace_file.h"
#include "pc98/machine.h"

class LinuxHost final : public PosixHost {
 public:
  explicit LinuxHost(const MachineSettings& settings) : settings_(settings) {}
  ~LinuxHost() override;

  // The end of the machine's time, when the program has returned: the trace
  // written out and on the disk, the sound completed (the file on the disk,
  // the device drained), standard output flushed and checked; then the
  // sound file takes its name and the trace after it, signals held off
  // between. A failure is thrown as a MachineFault, with everything not yet
  // named abandoned: up to the first rename every existing file stays as
  // it was.
  void finish() override;
  // The run failed: the outputs are dropped and their targets left as they
  // were. Safe at any time, also from a terminate handler.
  void abandon() override;

 private:
  // Throws a MachineFault with the line to print when an output cannot be
  // opened or would overwrite a file it must not, std::bad_alloc without
  // memory; whatever was opened is then removed again.
  Machine& power_on() override;

  void refuse_clobbering() const;
  std::unique_ptr<Sound> open_sound();
  void open_trace();
  void commit_outputs();

  const MachineSettings settings_;
  // The sound file, when the sound goes to one: written by the sound's sink
  // and named here, with the trace. Outlives the machine that writes it.
  TempFile sound_file_;
  // The trace writes into its file, and the machine into both: destroyed in
  // the reverse order.
  std::unique_ptr<TraceFile> trace_file_;
  std::unique_ptr<Trace> trace_;
  std::unique_ptr<ProgressLine> progress_;
  std::unique_ptr<Machine> machine_;
};
