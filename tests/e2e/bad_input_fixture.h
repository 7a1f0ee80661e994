// What the end-to-end tests of bad input share: the progress lines, the
// existing file every case protects, noise to play, snapshots of a folder
// to show that a failed run changed nothing, and the shape of an error
// message.
#pragma once

#include <cstddef>
#include <map>
#include <string>

// Constants, not std::string objects: the tables of cases in other files
// are made from them during static initialisation, in no set order with an
// object's constructor.
inline constexpr const char* loading = "Loading wave ... ";
inline constexpr const char* playing = "Playing wave ... ";
inline std::string loaded(long bytes) { return std::string(loading) + "OK(" + std::to_string(bytes) + "bytes).\n"; }
inline std::string played(long bytes) { return loaded(bytes) + playing + "END.\n"; }

// The existing output file every case protects.
inline constexpr const char* TARGET = "keep.wav";
inline constexpr const char* target_bytes = "an existing file the run must not touch\n";

// Bytes that are neither silence nor a pattern a coder folds away.
std::string noise(std::size_t n);

// Every entry under root, files with their bytes, folders marked.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::string& root);
// Names of entries that differ between two snapshots, for the message.
std::string differences(const Snapshot& before, const Snapshot& after);

// Whether folder holds an entry whose name starts with '.': a temporary
// file that a run left behind.
bool has_hidden_entry(const std::string& folder);

// An error message is one line starting "error: " or "Error! ".
void expect_one_error_line(const std::string& err);
