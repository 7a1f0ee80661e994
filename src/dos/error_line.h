// Message lines on standard error.
#pragma once

#include <string_view>

// Writes line to standard error as one line, after what standard output
// holds has been written out: its trailing newline dropped,
// every control character written as \xNN, and a newline at the end.
// Messages quote what the user gave (paths, device names), which may hold
// control characters that would split the line, move the terminal's cursor
// or change its colours. Allocates nothing, so that it can report that
// memory has run out.
void put_error_line(std::string_view line);
