// What the end-to-end tests of bad input share: noise to play, snapshots of
// a folder to show that a failed run changed nothing, and the shape of an
// error message.
#pragma once

#include <cstddef>
#include <map>
#include <string>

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
