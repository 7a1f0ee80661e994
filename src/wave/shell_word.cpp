/*
 * Passes text made up only of plain characters through unchanged and single-quotes anything else,
 * the empty string included.
 */
#include "wave/shell_word.h"

#include <cstring>

namespace {

bool plain_shell_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("-_./=:,+@%", c) != nullptr;
}

}  // namespace

std::string shell_word(std::string_view text) {
  bool plain = !text.empty();
  // strchr also matches the terminating NUL of its list, so a NUL byte is ruled out first.
  for (char c : text) plain = plain && c != '\0' && plain_shell_char(c);
  if (plain) return std::string(text);
  std::string quoted = "'";
  // A quote cannot stand inside single quotes, so each one closes them, adds an escaped quote and
  // reopens them: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
