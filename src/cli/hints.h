// What the program says besides its own messages, where those leave the
// user guessing which file, why, or what to type instead: "note: " and
// "hint: " lines on standard error, after the message they explain. The
// program's own texts and exit statuses stay as they are.
#pragma once

#include <cstdint>

#include "cli/command_line.h"
#include "cli/play_options.h"

// After the message of a command line that did not run: an option group
// that reads as a path (it names an existing one, or a wave with the
// default extension, or holds a second `/`) gets a form of the path a shell
// passes on whole ('\music\x'); --help, --version, -h and -v get the DOS
// style of the options and any other letter the letters there are; an
// unknown extension gets -d and -w; -f in Hz the kHz; -o other than 0 or 1
// both ports; -f or -o with the number in the next argument the attached
// form (-f8).
void hint_after_outcome(const CommandLine& command, CharSet charset);

// After a loader's failure with code (wave/loaders.h) for options'
// file: which file, as it is on disk (or as typed when it is not there),
// and why ("note: song.DAT: No such file or directory"), a folder named as
// one, an empty file or a lone byte, a file over the limit with its size in
// samples, and where the other form's file is there, how to play that one.
void note_load_failure(const PlayOptions& options, std::int32_t code, CharSet charset);

// After the file has loaded: when other entries beside it differ from its
// name only in letter case, which one is played.
void note_case_twins(const PlayOptions& options, CharSet charset);
