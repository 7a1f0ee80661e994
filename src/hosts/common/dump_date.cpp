#include "hosts/common/dump_date.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

// The latest time the date's four-digit year can show.
constexpr long long LAST_SECOND = 253402300799;  // 9999-12-31 23:59:59 UTC

// SOURCE_DATE_EPOCH's time, or false when it is not a number of seconds
// from 1970 to the end of 9999: strtoll's range and the calendar's are
// checked, never wrapped.
bool given_time(const char* text, std::time_t& time) {
  if (!text) return false;
  char* end = nullptr;
  errno = 0;
  const long long seconds = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || seconds < 0 || seconds > LAST_SECOND) return false;
  time = static_cast<std::time_t>(seconds);
  return true;
}

}  // namespace

std::string dump_date(const char* source_date_epoch) {
  std::time_t when = 0;
  std::tm utc {};
  if (!given_time(source_date_epoch, when) || !gmtime_r(&when, &utc)) {
    when = std::time(nullptr);
    if (!gmtime_r(&when, &utc)) {
      when = 0;
      gmtime_r(&when, &utc);
    }
  }
  char text[64];
  if (std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y UTC", &utc) == 0) return "";
  return text;
}
