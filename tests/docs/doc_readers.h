// The examples of the user documents (README.md in Markdown, the
// manual page in man(7) roff), read so that they can be run as tests. The
// rules of reading and running are stated at the top of
// doc_examples_test.cpp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ExampleCommand {
  std::string command;              // the shell command, without its "$ "
  int line = 0;                     // its line in the document, from 1
  std::vector<std::string> output;  // the lines the document shows after it
  // False for a command the document shows on its own, with no output: it
  // must succeed, and what it prints is not compared.
  bool output_shown = true;
};

struct Example {
  std::string document;  // short name of the document: "README", "man"
  std::vector<ExampleCommand> commands;  // run in order, in one folder
};

struct Extraction {
  std::vector<Example> examples;
  std::vector<std::string> problems;  // "line N: what", for text the rules cannot read
};

// The lines of text, without their '\n'; a last line without one counts.
std::vector<std::string> split_lines(std::string_view text);

// Examples in indented or fenced code blocks whose first line starts "$ ".
Extraction markdown_examples(const std::string& document, std::string_view text);

// Examples in .EX/.EE and .nf/.fi blocks whose first line starts "$ ", and
// commands shown alone in an indented display (.RS/.RE) of EXAMPLES.
Extraction man_page_examples(const std::string& document, std::string_view text);

// A setting as a document describes it: its variable, the line its
// description starts on, and the words of the description (its values, its
// default), each without the quotes, brackets and punctuation around it.
struct DescribedSetting {
  std::string name;
  int line = 0;
  std::vector<std::string> words;
};

struct SettingsSection {
  bool found = false;                      // the section is in the document
  std::vector<DescribedSetting> settings;  // in the document's order
  // Every variable the section names, wherever: each word that starts with
  // the prefix, up to the first character not a capital, digit or '_'.
  std::vector<std::string> named;
};

// The rows of the tables under the Markdown heading (its text, without the
// "#"s) whose first cell is a variable starting with prefix; the words of
// the other cells.
SettingsSection markdown_settings(std::string_view text, std::string_view heading, std::string_view prefix);

// The .TP entries of the man page's section (.SH) whose tag is a variable
// starting with prefix; the words of each entry's text, up to the next .TP
// or section.
SettingsSection man_page_settings(std::string_view text, std::string_view section, std::string_view prefix);
