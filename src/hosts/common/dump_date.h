// The $date of a Value Change Dump.
#pragma once

#include <string>

// Now, or source_date_epoch's time when it is given (the value of
// SOURCE_DATE_EPOCH, seconds since 1970 in decimal, as reproducible builds
// use it; null, a value that is not such a number, or one past the end of
// the year 9999, means now), in UTC:
// "Thu Jan 01 00:00:00 1970 UTC".
std::string dump_date(const char* source_date_epoch);
