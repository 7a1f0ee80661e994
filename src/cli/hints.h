// What the program says besides its own messages, where those leave the
// user guessing which file, why, or what to type instead: "note: " and
// "hint: " lines on standard error, after the message they explain. The
// program's own texts and exit statuses stay as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "cli/play_options.h"

// text as one word for a POSIX shell: as it stands when it holds only
// letters, digits and -_./=:,+@%, else in single quotes.
std::string shell_word(std::string_view text);

// After the message of a command line that did not run (invalid option,
// unknown extension): an option group that names an existing path, or one
// that does with the default extension, gets a form of the path a shell
// passes on whole ('\music\x'); --help, --version, -h and -v get the DOS
// style of the options; an unknown extension gets -d and -w.
void hint_after_outcome(const CommandLine& command, CharSet charset);

// After a loader's failure with code (wave/loaders.h) for options'
// file: which file and why ("note: SONG.DAT: No such file or directory"),
// a folder named as one, a file over the limit with its size in samples,
// and where the other form's file is there, how to play that one.
void note_load_failure(const PlayOptions& options, std::int32_t code, CharSet charset);
