// The rules by which the documents' examples are found, on small documents
// that hold each case: what is an example and what is not, where a command's
// output ends, how roff reads, which waves a command needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_readers.h"
#include "example_checks.h"

namespace {

using Lines = std::vector<std::string>;

TEST(MarkdownReader, SessionsAreCodeBlocksThatStartWithACommand) {
  // The synopsis is a code block that does not start with "$ ", and the indented line under the
  // paragraph has no blank line before it, so neither may count. The blank between "one" and "two"
  // stays in the output, while the one before the fence is dropped.
  const char* text =
      "# Title\n"
      "\n"
      "    snrl [-f<n>] <wavename>\n"
      "\n"
      "A paragraph whose next line is indented\n"
      "    $ but continues it\n"
      "\n"
      "    $ first -a\n"
      "    one\n"
      "\n"
      "    two\n"
      "    $ second\n"
      "    $ third\n"
      "    three\n"
      "\n"
      "~~~\n"
      "$ fenced\n"
      "    out\n"
      "~~~\n";
  const Extraction x = markdown_examples("README", text);
  EXPECT_TRUE(x.problems.empty());
  // ASSERT rather than EXPECT, since the lines below index the result.
  ASSERT_EQ(x.examples.size(), 2u);

  const std::vector<ExampleCommand>& a = x.examples[0].commands;
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].command, "first -a");
  EXPECT_EQ(a[0].line, 8);
  EXPECT_EQ(a[0].output, (Lines{"one", "", "two"}));
  EXPECT_EQ(a[1].command, "second");
  EXPECT_EQ(a[1].output, Lines{});
  EXPECT_EQ(a[2].command, "third");
  EXPECT_EQ(a[2].output, Lines{"three"});
  EXPECT_TRUE(a[2].output_shown);

  const std::vector<ExampleCommand>& b = x.examples[1].commands;
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].command, "fenced");
  // Inside a fence indentation is text: the four spaces stay, where the indented block above lost
  // them.
  EXPECT_EQ(b[0].output, Lines{"    out"});
  EXPECT_EQ(example_name(x.examples[1], 2), "README_2_fenced");
}

TEST(ManPageReader, BlocksAreReadAsRoffAndAloneCommandsComeFromExamples) {
  const char* text =
      ".TH X 1\n"
      ".SH OUTPUT\n"
      ".RS\n"
      ".nf\n"
      "Loading wave ... OK(\\fIN\\fPbytes).\n"
      ".fi\n"
      ".RE\n"
      ".RS\n"
      ".B snrl\n"
      ".RE\n"
      ".SH EXAMPLES\n"
      ".\\\" a comment\n"
      ".RS\n"
      ".B snrl \\-f11.025 voice\n"
      ".RE\n"
      ".PP\n"
      ".EX\n"
      "$ \\fBSNRL_AUDIO=none snrl \\e\\-d x\\fP\n"
      ".B \"a  b\" c\n"
      ".BR x y\n"
      ".sp\n"
      "\\(aqq\\[aq]\\&\n"
      ".EE\n"
      ".RS\n"
      "An indented paragraph\n"
      "of two lines.\n"
      ".RE\n";
  const Extraction x = man_page_examples("man", text);
  EXPECT_EQ(x.problems, Lines{});
  ASSERT_EQ(x.examples.size(), 2u);

  ASSERT_EQ(x.examples[0].commands.size(), 1u);
  const ExampleCommand& alone = x.examples[0].commands[0];
  EXPECT_EQ(alone.command, "snrl -f11.025 voice");
  EXPECT_EQ(alone.line, 14);
  EXPECT_FALSE(alone.output_shown);
  EXPECT_EQ(example_name(x.examples[0], 1), "man_1_snrl_f11_025_voice");

  ASSERT_EQ(x.examples[1].commands.size(), 1u);
  const ExampleCommand& shown = x.examples[1].commands[0];
  EXPECT_EQ(shown.command, "SNRL_AUDIO=none snrl \\-d x");
  EXPECT_EQ(shown.line, 18);
  // In order: .B joins its arguments with one space and keeps the two inside the quotes, .BR joins
  // without a space, .sp gives the empty line, and \(aqq\[aq]\& is a quote, q, a quote and
  // nothing.
  EXPECT_EQ(shown.output, (Lines{"a  b c", "xy", "", "'q'"}));
  EXPECT_TRUE(shown.output_shown);
}

TEST(ManPageReader, TextItCannotReadInABlockIsAProblem) {
  const Extraction x = man_page_examples("man", ".SH EXAMPLES\n.EX\n$ a\n\\(em\n.TP\n.EE\n.EX\n$ b\n");
  EXPECT_EQ(x.problems.size(), 3u);  // the special character, the request, the open block
}

TEST(OutputMatch, LineForLineWithAnElisionLine) {
  EXPECT_TRUE(shows({}, ""));
  EXPECT_FALSE(shows({}, "x\n"));
  EXPECT_TRUE(shows({"Loading wave ... OK."}, "Loading wave ... OK.\n"));
  EXPECT_FALSE(shows({"Loading wave ... OK."}, "Loading wave 12 OK.\n"));
  // A printed line must end in a newline to match. The elision rows that follow show that "..."
  // may stand for no line at all, but that the z after it must still appear.
  EXPECT_FALSE(shows({"a"}, "a"));
  EXPECT_TRUE(shows({"a", "...", "z"}, "a\nz\n"));
  EXPECT_TRUE(shows({"a", "...", "z"}, "a\nb\nc\nz\n"));
  EXPECT_FALSE(shows({"a", "...", "z"}, "a\nb\n"));
  EXPECT_TRUE(shows({"...", "z", "..."}, "y\nz\nz\n"));
}

TEST(WaveFixtures, TheWaveEachSnrlNamesAtTheSizeItsOutputShows) {
  struct Case {
    ExampleCommand command;
    std::vector<std::string> paths;
    std::size_t bytes;
  };
  const Lines loaded{"Loading wave ... OK(88200bytes).", "Playing wave ... END."};
  // In the fourth row the first snrl is an argument of echo and names no wave, | and ; each begin
  // a new command, and > ends a word without a blank before it. That leaves y.wav and .A, which
  // gets no .DAT because it already has a dot. The last two rows need no wave, so their 0 is not
  // compared.
  const Case cases[] = {
      {{"snrl -f11.025 VOICE", 1, loaded, true}, {"VOICE.DAT"}, 88200},
      {{"SNRL_AUDIO=v.flac snrl -o1 -w voice.raw", 1, {}, false}, {"voice.raw"}, 22050},
      {{"SNRL_TRACE=t.txt build/snrl -f22.05 samples\\voice > out.txt 2>&1 && head -4 t.txt", 1, {}, true},
       {"samples/voice.DAT"},
       22050},
      {{"echo snrl x|snrl /d y.wav;snrl .A>out 2>&1", 1, {}, true}, {"y.wav", ".A"}, 22050},
      {{"snrl -? VOICE", 1, {}, true}, {}, 0},
      {{"snrl NOSUCH", 1, {"Loading wave ... Error! file open failed."}, true}, {}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> paths;
    for (const WaveFixture& w : wave_fixtures(c.command)) {
      paths.push_back(w.path);
      EXPECT_EQ(w.bytes, c.bytes) << c.command.command;
    }
    EXPECT_EQ(paths, c.paths) << c.command.command;
  }
}

}  // namespace
