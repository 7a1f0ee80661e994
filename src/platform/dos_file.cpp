// Placeholder: opens the name as spelled.
#include "platform/dos_file.h"

std::FILE* dos_open_read(const char* name) { return std::fopen(name, "rb"); }
