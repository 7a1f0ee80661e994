// What running a document's example needs: whether the output matches what
// the document shows, the wave files its commands read, and its test name.
// The rules are stated at the top of doc_examples_test.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "doc_readers.h"

// Whether printed (lines ending in '\n') is what the expected lines show,
// line for line, a line of only "..." standing for any number of lines.
bool shows(const std::vector<std::string>& expected, std::string_view printed);

// A wave file a command reads: its path inside the example's folder and the
// number of bytes to give it.
struct WaveFixture {
  std::string path;
  std::size_t bytes = 0;
};

// The waves that the snrl commands in one example command name, as snrl
// would open them, sized by the byte count its shown output reports.
std::vector<WaveFixture> wave_fixtures(const ExampleCommand& command);

// The bytes of a wave fixture of the given size: the same for every run.
std::string wave_fixture_bytes(std::size_t bytes);

// A readable test name: the document, the example's number in it (from 1)
// and the words of its first command, as letters, digits and underscores.
std::string example_name(const Example& example, int number);
