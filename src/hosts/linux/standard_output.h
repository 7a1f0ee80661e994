// The program's standard output on Linux: a stream of the host's own over
// descriptor 1 that keeps the errno of its first failed write, so that a
// full disk, a closed pipe or a closed descriptor is reported with its
// reason, and is found before the outputs take their names.
#pragma once

#include <string>

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null, as
// careful set-id programs do, so that no file the run opens can take them
// (an output file on descriptor 1 would get the program's lines). Called
// first of all. false when one cannot be opened: the process cannot tell
// its own lines from its files then.
bool open_standard_descriptors();

// Replaces stdout with the host's stream. A standard output that was closed
// when the process started stays closed as far as the program's writes go:
// each fails with EBADF, as it did before /dev/null stood in.
void use_own_standard_output();

// Flushes standard output: "" when everything written so far has reached
// it, else the line to print, "error: cannot write standard output:
// REASON\n". A failure is reported once: the close reports it no more.
std::string standard_output_failure();

// Closes standard output at the very end, as coreutils does: status, or 1
// after the line when a write failed that no check reported yet.
int close_standard_output(int status);
