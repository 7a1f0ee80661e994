/*
 * Keeps a played / total time at the end of an open terminal line, rewriting it in place with
 * backspaces, so other output must wait until erase() has blanked it.
 */
#include "hosts/linux/progress_line.h"

namespace {
std::string minutes_and_seconds(std::uint64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60));
  return text;
}
}  // namespace

// Rounds to the nearest second, halves up: at 10 clocks a second, 14 gives 1 and 15 gives 2.
std::uint64_t ProgressLine::seconds(std::uint64_t clocks) const { return (clocks + clock_hz_ / 2) / clock_hz_; }

std::string ProgressLine::figures(std::uint64_t played, std::uint64_t length) const {
  return minutes_and_seconds(played) + " / " + minutes_and_seconds(length);
}

void ProgressLine::show(std::uint64_t clock, std::uint32_t period) {
  const std::uint64_t length = (static_cast<std::uint64_t>(samples_) + 1) * period;
  // Clamped so that the time played cannot pass the total.
  const std::uint64_t played = seconds(clock < length ? clock : length);
  if (ended_ || played == shown_second_) return;
  shown_second_ = played;
  const std::string text = figures(played, seconds(length));
  std::string line(shown_, '\b');
  line += text;
  // A shorter text covers the rest of the old one with spaces.
  if (text.size() < shown_) line += std::string(shown_ - text.size(), ' ') + std::string(shown_ - text.size(), '\b');
  // Padding is left out: the cursor is back at the text's end.
  shown_ = text.size();
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
}

void ProgressLine::erase() {
  if (ended_) return;
  // Set even if nothing was shown; later show() calls then print nothing.
  ended_ = true;
  if (shown_ == 0) return;
  std::fputs((std::string(shown_, '\b') + std::string(shown_, ' ') + std::string(shown_, '\b')).c_str(), out_);
  std::fflush(out_);
  shown_ = 0;
}
