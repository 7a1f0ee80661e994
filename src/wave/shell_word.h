// Names as a user pastes them into a shell: the notes' and hints' commands
// run as shown in bash.
#pragma once

#include <string>
#include <string_view>

// text as one word for a POSIX shell: as it stands when it holds only
// letters, digits and -_./=:,+@%, else in single quotes.
std::string shell_word(std::string_view text);
