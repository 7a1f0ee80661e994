// Opening a file by its MS-DOS name on the host.
#pragma once

#include <cstdio>

// Opens name for reading in binary mode as DOS would find it: `\` and `/`
// both separate components, and a component that does not exist as spelled
// matches a directory entry that differs from it only in the case of ASCII
// letters. A directory is not opened. Returns null on failure.
std::FILE* dos_open_read(const char* name);
