// The examples of README.md and doc/snrl.1 run as tests, so that the
// documents and the program cannot drift apart. Every example a document
// gains is read and run by these rules, with no change here.
//
// Where examples are found:
// - README.md: a code block, indented by four spaces after a blank line or
//   fenced with ``` or ~~~, whose first line starts with "$ ". Other blocks
//   (the synopsis, the layout, the build commands) are not examples.
// - doc/snrl.1: an .EX/.EE or .nf/.fi block whose first line, once read as
//   roff, starts with "$ ". Font macros (.B, .BR, ...) give their text;
//   \- is a dash, \e a backslash, \fB and the like nothing, .sp a blank line,
//   .br nothing. Any other request or escape inside a block is reported, so
//   that no example is compared with half-read text. And in EXAMPLES, an
//   indented display (.RS/.RE) of one line and nothing else is a command
//   shown without its output.
//
// How an example reads: each line starting "$ " is a command, the rest of the
// line given to /bin/sh -c as it stands; the lines after it, up to the next
// command or the end of the block, are what it prints. That is standard
// output followed by standard error, which is what a terminal shows of snrl:
// its standard error carries only its last words, as every error ends the
// run. A line of only "..." stands for any number of lines (a "..." inside a
// line is text: snrl prints "Loading wave ... "). The exit status is not
// shown and not checked. A command shown without output must exit with
// status 0 and write nothing on standard error; its standard output is not
// compared.
//
// How an example runs: in a fresh folder, its commands in order, each in its
// own shell, so files carry from one command to the next and shell state
// does not. The folder holds build/snrl, a link to the binary under test,
// and build/ leads PATH, so that `snrl` and `build/snrl` are both that
// binary. SNRL_AUDIO is none unless the command sets it, and no other SNRL_
// variable of the test's environment gets through: no example needs an
// audio device.
//
// Fixtures: before each command, the wave every snrl in it names (the first
// argument that is not an option group, unless -? comes first) is created
// if it does not exist yet, at the path snrl opens (\ read as /, .DAT added
// to a name without an extension). Its bytes are a fixed ramp, as many as
// the command's shown output gives in "OK(Nbytes)", else 22050; a command
// whose shown output says "Error! file open failed." gets none. The command
// is split into words as the shell splits it, except that quotes are not
// read.
//
// Each document must give at least one example and read without problems,
// so a broken reader cannot pass by finding nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "doc_readers.h"
#include "example_checks.h"
#include "support/run_binary.h"

namespace {

struct Document {
  const char* name;
  const char* path;
  Extraction (*read)(const std::string& document, std::string_view text);
};

const Document documents[] = {
    {"README", SNRL_README, markdown_examples},
    {"man", SNRL_MANPAGE, man_page_examples},
};

struct DocExample {
  std::string name;
  std::string path;  // of the document
  Example example;
};

void PrintTo(const DocExample& e, std::ostream* os) { *os << e.name; }

std::vector<DocExample> all_examples() {
  std::vector<DocExample> out;
  for (const Document& d : documents) {
    const Extraction x = d.read(d.name, read_file(d.path));
    for (std::size_t i = 0; i < x.examples.size(); ++i)
      out.push_back({example_name(x.examples[i], static_cast<int>(i + 1)), d.path, x.examples[i]});
  }
  return out;
}

std::string shown(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

class DocExampleTest : public testing::TestWithParam<DocExample> {};

TEST_P(DocExampleTest, RunsAsShown) {
  const DocExample& e = GetParam();
  TempDir dir;
  std::filesystem::create_directory(dir.file("build"));
  std::filesystem::create_symlink(snrl_binary(), dir.file("build/snrl"));
  const char* path = std::getenv("PATH");
  const std::string search = dir.file("build") + ":" + (path ? path : "/usr/bin:/bin");

  for (const ExampleCommand& c : e.example.commands) {
    const char* at = e.path.c_str();
    for (const WaveFixture& w : wave_fixtures(c)) {
      const std::filesystem::path p = std::filesystem::path(w.path).lexically_normal();
      if (p.empty() || p.is_absolute() || *p.begin() == "..") {
        ADD_FAILURE_AT(at, c.line) << "the wave " << w.path << " lies outside the example's folder";
        return;
      }
      if (std::filesystem::exists(dir.file(w.path))) continue;
      if (p.has_parent_path()) std::filesystem::create_directories(dir.file(p.parent_path().string()));
      dir.write(w.path, wave_fixture_bytes(w.bytes));
    }

    const RunResult r = run_binary("/bin/sh", {"-c", c.command},
                                   {.env = {{"SNRL_AUDIO", "none"}, {"PATH", search}}, .cwd = dir.path()});
    if (c.output_shown) {
      const std::string printed = r.out + r.err;
      if (!shows(c.output, printed))
        ADD_FAILURE_AT(at, c.line) << "$ " << c.command << "\n--- the document shows:\n"
                                   << shown(c.output) << "--- it prints:\n" << printed;
    } else if (r.status != 0 || !r.err.empty()) {
      ADD_FAILURE_AT(at, c.line) << c.command << "\nexits with status " << r.status << ", standard error:\n" << r.err;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Docs, DocExampleTest, testing::ValuesIn(all_examples()),
                         [](const auto& param_info) { return param_info.param.name; });

TEST(Docs, EachDocumentGivesExamplesAndReadsCleanly) {
  for (const Document& d : documents) {
    const std::string text = read_file(d.path);
    ASSERT_FALSE(text.empty()) << "cannot read " << d.path;
    const Extraction x = d.read(d.name, text);
    EXPECT_FALSE(x.examples.empty()) << d.path << " gives no example";
    for (const std::string& p : x.problems) ADD_FAILURE() << d.path << ": " << p;
  }
}

}  // namespace
