// How the emulated machine stops the program when something is wrong with
// the machine or with the program it runs.
//
// Two kinds: an internal error (the program used a port, a mode or an access
// this machine does not emulate) and a fault of the program (a halt that no
// interrupt can ever end). Either is one "error: " line on standard error and
// status 1: never a hang and never a silent guess.
#pragma once

// Called once, before the message is printed, so that the machine can flush
// its trace and abandon its sound output. One hook at a time; null clears it.
using FaultHook = void (*)(void* context);
void set_fault_hook(FaultHook hook, void* context);
// The context of the hook now set, or null.
void* fault_hook_context();

// Runs the hook, prints "error: <message>\n" (printf format) on standard
// error, flushes every stream and ends the process with status 1 without
// running atexit handlers (which would complete the sound output).
[[noreturn]] void machine_fault(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same with a message already formatted as one line "error: ...\n", as
// the sound output returns them.
[[noreturn]] void machine_fail(const char* line);

// The player's progress line ("Playing wave ... ") is open on standard
// output while its machine runs: the player prints it before its first
// hardware operation, which creates the machine, and ends it before the
// program exits, when the machine's time ends. The machine says when.
// While it is open, put_error_line ends it first, so that every message
// is a line of its own.
void set_progress_line_open(bool open);

// Writes one message line to standard error, ending it with a newline.
// Messages quote what the user gave (paths, device names), which may hold
// control characters: each is written as \xNN, so that the message stays
// one line and cannot move the terminal's cursor or change its colours.
void put_error_line(const char* line);
