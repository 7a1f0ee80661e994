/*
 * Redraws the time played and the total in place, by backspacing over the previous text. show
 * draws only when the whole second changes; shown_ carries the width on screen to the next draw
 * and to erase, after which ended_ makes show return at once.
 */
#include "host/progress_line.h"

namespace {
std::string minutes_and_seconds(std::uint64_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60));
  return text;
}
}  // namespace

std::string ProgressLine::figures(std::uint64_t clock, std::uint64_t length) const {
  // Held at length, so the time played never passes the total.
  const std::uint64_t played = (clock < length ? clock : length) / clock_hz_;
  // Rounded up, so that a wave of 0.4 s is not of length 0:00.
  return minutes_and_seconds(played) + " / " + minutes_and_seconds((length + clock_hz_ - 1) / clock_hz_);
}

void ProgressLine::show(std::uint64_t clock, std::uint32_t period) {
  if (ended_ || clock / clock_hz_ == shown_second_) return;
  shown_second_ = clock / clock_hz_;
  const std::string text = figures(clock, (static_cast<std::uint64_t>(samples_) + 1) * period);
  std::string line(shown_, '\b');
  line += text;
  // A shorter text covers the rest of the old one with spaces.
  if (text.size() < shown_) line += std::string(shown_ - text.size(), ' ') + std::string(shown_ - text.size(), '\b');
  // The cursor now stands just after the text, padding included, so this many backspaces reach its
  // start.
  shown_ = text.size();
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
}

void ProgressLine::erase() {
  if (ended_) return;
  ended_ = true;
  if (shown_ == 0) return;
  std::fputs((std::string(shown_, '\b') + std::string(shown_, ' ') + std::string(shown_, '\b')).c_str(), out_);
  std::fflush(out_);
  shown_ = 0;
}
