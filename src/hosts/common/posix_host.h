// What both hosts do alike (dos/host.h): DOS names on a POSIX folder
// (Linux's, or the browser's in-memory file system), the machine switched
// on once, the wave's length heard from the program, and the outputs
// completed or abandoned at the end. A host adds its own outputs: it makes
// the machine with them (power_on), completes them (finish) and drops them
// (abandon).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli/program.h"
#include "dos/host.h"
#include "hosts/common/dos_file.h"

class PosixHost : public Host, public RunObserver {
 public:
  std::FILE* open_read(const char* name, CharSet charset) final { return files_.open_read(name, charset); }
  DiskName disk_name(const char* name, std::string_view typed, CharSet charset) final {
    return files_.disk_name(name, typed, charset);
  }
  bool path_exists(const std::string& path) final;
  // Notes that the machine is switched on, then has the host make it.
  Machine& switch_on() final;
  void wave_loaded(std::int32_t samples) final { wave_samples_ = samples; }

  // Whether the program has had the machine switched on, successfully or
  // not: its "Playing wave ... " line is then open.
  bool switched_on() const { return switched_on_; }
  // The end of the machine's time, once the program has returned: the
  // outputs completed (a file in its place, a device played to its end).
  // A failure is thrown as a MachineFault, what was not completed
  // abandoned.
  virtual void finish() = 0;
  // The run failed: the outputs are dropped, their targets left as they
  // were. Safe at any time.
  virtual void abandon() = 0;

 protected:
  // The machine with the host's outputs, as switch_on (dos/host.h) returns
  // it; a failure thrown as switch_on says.
  virtual Machine& power_on() = 0;

  const DosFiles& files() const { return files_; }
  // The wave's length in samples, once the program has loaded it; 0 before.
  std::int32_t wave_samples() const { return wave_samples_; }

 private:
  DosFiles files_;
  std::int32_t wave_samples_ = 0;
  bool switched_on_ = false;
};
