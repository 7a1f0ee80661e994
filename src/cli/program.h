// The program: what DOS runs when the user types snrl and its arguments.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "dos/char_set.h"

// What the program tells its host of the run, beyond its lines.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // The wave about to play holds samples samples: a host that shows the
  // time played takes the length from it.
  virtual void wave_loaded(std::int32_t samples) = 0;
};

// What the host hands the program with its command line.
struct RunParameters {
  std::span<const char* const> argv;  // argv[0] is the program's name
  CharSet charset = CharSet::utf8;    // of the names in argv
  // The banner's line about the machine under the program and its
  // settings, without its newline: the host's to say, under 80 columns.
  std::string_view machine_notice;
  RunObserver* observer = nullptr;  // null: nobody is told
};

// Reads argv[1 ..], reports what the command line comes to and, when it
// asks for sound, runs the sequence that loads and plays the wave. Returns
// the exit status. A failure of the machine under the program
// (machine_fault.h) is thrown to the caller, the host.
int run_program(const RunParameters& run);
