// A run from start to finish, as every host makes it: the machine's
// settings read and checked, then (the host made from them) the program on
// the host, then the end of the machine's time.
#pragma once

#include <span>

#include "dos/char_set.h"
#include "hosts/common/posix_host.h"
#include "hosts/common/settings.h"

// The settings lookup gives, checked; a bad one is its one "error: " line
// on standard error, and false.
bool read_settings(const SettingLookup& lookup, MachineSettings& settings);

// A whole run on host, installed here with use_host: the program on argv
// (names in charset; the banner naming the table's settings), then the end
// of the machine's time (PosixHost::finish). A fault of the machine, no
// memory or any other exception out of either is one "error: " line on
// standard error, after the open "Playing wave ... " line has been ended,
// the outputs abandoned and status 1. Returns the exit status.
int run_on_host(PosixHost& host, std::span<const char* const> argv, CharSet charset);
