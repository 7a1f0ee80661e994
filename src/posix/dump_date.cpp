/*
 * Formats one UTC time as text, taking the clock's unless a valid override replaces it.
 */
#include "posix/dump_date.h"

#include <cstdlib>
#include <ctime>

std::string dump_date(const char* source_date_epoch) {
  std::time_t now = std::time(nullptr);
  if (source_date_epoch) {
    char* end = nullptr;
    const long long seconds = std::strtoll(source_date_epoch, &end, 10);
    // An empty string leaves end at its start and "12x" leaves it at x, so both keep the clock's
    // time.
    if (end != source_date_epoch && *end == '\0' && seconds >= 0) now = static_cast<std::time_t>(seconds);
  }
  std::tm utc {};
  gmtime_r(&now, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y UTC", &utc);
  return text;
}
