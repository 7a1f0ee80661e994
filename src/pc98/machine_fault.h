// What the emulated machine reports when something is wrong with the machine
// or with the program it runs.
//
// Two kinds: an internal error (the program used a port, a mode or an access
// this machine does not emulate) and a fault of the program (a halt that no
// interrupt can ever end). Either is thrown to the caller as a MachineFault
// holding one line, "error: ...", without the newline; the host prints it,
// abandons the sound and ends the run with status 1. Never a hang and never
// a silent guess, and nothing in the machine ends the process.
#pragma once

#include <stdexcept>
#include <string>

class MachineFault : public std::runtime_error {
 public:
  // line: "error: ..."; a trailing newline is dropped.
  explicit MachineFault(const std::string& line);
};

// Throws a MachineFault of "error: <message>" (printf format).
[[noreturn]] void machine_fault(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Throws a MachineFault of a line already formatted, "error: ...\n", as the
// sound output returns them.
[[noreturn]] void machine_fail(const std::string& line);
