// Golden checksums of whole renders: the .wav and .flac files and the trace
// that the built binary writes for a table of settings (both outputs, both
// wave forms, both timer clocks, four output rates, a tiny wave, a medium
// one and the largest; the beeper's as the line itself, SNRL_SPEAKER=off,
// and through the machine's speaker and a filter list; the printer port
// with the speaker's setting at its default and off, the same file). Any change to the machine, the synthesis or the
// file output that moves one byte of any of them fails here. The sums are
// FNV-1a 64 of the whole file, libsndfile's header included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "golden_waves.h"
#include "support/run_binary.h"

namespace {

// Each table row becomes one test that runs the built binary in a temporary folder and compares a
// hash of the file it wrote with a stored sum. The row's wave is generated and written as an input
// file, its settings travel partly as environment variables and partly as arguments, and the
// output is read back whole. The enum decides both the name of that output file and which variable
// carries it: SNRL_AUDIO for the two audio formats, SNRL_TRACE for the trace. Tests share nothing
// but the constant table, so rows can run alone or in any order.
enum class Target { wav, flac, trace };

// Rows fill this aggregate by position, so a field added or moved in the middle shifts the values
// of every row. A new optional setting belongs at the end with a default, as speaker has, so that
// rows which leave it out still compile and keep their meaning.
struct Golden {
  // Serves as the test's name suffix and as the label in failure messages, so it must be unique in
  // the table and hold only letters, digits and underscores, as GoogleTest requires. It is written
  // by hand: nothing checks that it agrees with the settings beside it.
  const char* name;
  Wave wave;
  // Only the exact text "wav" selects 16-bit input; any other value is treated as 8-bit. This is
  // the form of the input wave and is independent of target, so a "dat" row can well write a .wav
  // file.
  const char* form;  // dat (8-bit) or wav (16-bit)
  const char* option;
  // Clock and rate are kept as text because they go into the environment exactly as written here.
  const char* clock;
  // Trace rows set this too, although they write no audio file.
  const char* rate;
  Target target;
  // A complete command-line argument, with its -f prefix. The row names leave it out, so two rows
  // that differ only here need names that tell them apart in some other way.
  const char* frequency;
  // The expected FNV-1a value of the whole output file. It can only be taken from a run, and a
  // failing test prints the value to compare it with.
  std::uint64_t sum;
  const char* speaker = nullptr;  // SNRL_SPEAKER; null: not set (the machine's speaker)
};

// GoogleTest finds this overload through the argument's type and uses it wherever it shows the
// parameter. Without it a failing row would be shown as a dump of the struct's raw bytes, pointers
// included.
void PrintTo(const Golden& g, std::ostream* os) { *os << g.name; }

// Folds the bytes one at a time into a 64-bit state, so their order and number count as well as
// their values. Empty input returns the starting constant unchanged. For the single byte 'a'
// (0x61), the XOR turns the low byte 0x25 into 0x44, and the multiplication then gives
// 0xaf63dc4c8601ec8c.
std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325u;
  // The loop variable has to be unsigned: where plain char is signed, a byte such as 0x80 would be
  // sign-extended and flip the upper 56 bits of the state as well, giving sums that depend on the
  // platform.
  for (unsigned char c : bytes) {
    h ^= c;
    // The product is meant to wrap modulo 2^64, which unsigned arithmetic defines. The XOR must
    // come before it; swapping the two steps would change the sum of every non-empty file.
    h *= 0x100000001b3u;
  }
  return h;
}

// Audio rows named Beep set the speaker to "off", while the Beep trace rows leave it unset. Rows
// named Speaker leave it unset on purpose, to cover the default. LargestDatPrinter2457R48000Wav
// and LargestDatPrinterSpeakerOff2457R48000Wav carry the same sum, 0x013ac8f2d0c46e8a, because the
// speaker setting must not affect the printer port; if that output changes deliberately, both have
// to be updated together.
const Golden goldens[] = {
    {"TinyDatBeep2457R8000Wav", Wave::tiny, "dat", "-o0", "2.4576", "8000", Target::wav, "-f44.1", 0xde5aee2ae1c9c2e1, "off"},
    {"TinyDatBeep2457R44100Wav", Wave::tiny, "dat", "-o0", "2.4576", "44100", Target::wav, "-f44.1", 0xc2078336149860ec, "off"},
    {"TinyDatBeep2457R48000Wav", Wave::tiny, "dat", "-o0", "2.4576", "48000", Target::wav, "-f44.1", 0xc22460d73b44e3f7, "off"},
    {"TinyDatBeep2457R192000Wav", Wave::tiny, "dat", "-o0", "2.4576", "192000", Target::wav, "-f44.1", 0x81c29b726d1896ba, "off"},
    {"TinyDatBeep2457R44100Flac", Wave::tiny, "dat", "-o0", "2.4576", "44100", Target::flac, "-f44.1", 0x0583ca8da6d4363a, "off"},
    {"TinyDatBeep2457R48000Flac", Wave::tiny, "dat", "-o0", "2.4576", "48000", Target::flac, "-f44.1", 0x427f3dad727a5c9c, "off"},
    {"TinyDatBeep2457Trace", Wave::tiny, "dat", "-o0", "2.4576", "48000", Target::trace, "-f44.1", 0x6f8e1fe401eaca7c},
    {"TinyDatBeep1996R8000Wav", Wave::tiny, "dat", "-o0", "1.9968", "8000", Target::wav, "-f44.1", 0x890c07f7971a5901, "off"},
    {"TinyDatBeep1996R44100Wav", Wave::tiny, "dat", "-o0", "1.9968", "44100", Target::wav, "-f44.1", 0x08d2e3f1552b65e8, "off"},
    {"TinyDatBeep1996R48000Wav", Wave::tiny, "dat", "-o0", "1.9968", "48000", Target::wav, "-f44.1", 0xa037440a6ea74b0b, "off"},
    {"TinyDatBeep1996R192000Wav", Wave::tiny, "dat", "-o0", "1.9968", "192000", Target::wav, "-f44.1", 0x2358a9ab3baa9cfc, "off"},
    {"TinyDatBeep1996R44100Flac", Wave::tiny, "dat", "-o0", "1.9968", "44100", Target::flac, "-f44.1", 0x7e01561948c30f23, "off"},
    {"TinyDatBeep1996R48000Flac", Wave::tiny, "dat", "-o0", "1.9968", "48000", Target::flac, "-f44.1", 0xf82b251cffa98d98, "off"},
    {"TinyDatBeep1996Trace", Wave::tiny, "dat", "-o0", "1.9968", "48000", Target::trace, "-f44.1", 0x8b98766bd29927c0},
    {"TinyWavBeep2457R8000Wav", Wave::tiny, "wav", "-o0", "2.4576", "8000", Target::wav, "-f11.025", 0x2e45c0c83151e9e9, "off"},
    {"TinyWavBeep2457R44100Wav", Wave::tiny, "wav", "-o0", "2.4576", "44100", Target::wav, "-f11.025", 0xe5c4dcf0b7e6f498, "off"},
    {"TinyWavBeep2457R48000Wav", Wave::tiny, "wav", "-o0", "2.4576", "48000", Target::wav, "-f11.025", 0x0f3cf63aba558061, "off"},
    {"TinyWavBeep2457R192000Wav", Wave::tiny, "wav", "-o0", "2.4576", "192000", Target::wav, "-f11.025", 0x52ad80cb1d7eab85, "off"},
    {"TinyWavBeep2457R44100Flac", Wave::tiny, "wav", "-o0", "2.4576", "44100", Target::flac, "-f11.025", 0xaaf43adf5428640e, "off"},
    {"TinyWavBeep2457R48000Flac", Wave::tiny, "wav", "-o0", "2.4576", "48000", Target::flac, "-f11.025", 0xad8def14e3ccd55f, "off"},
    {"TinyWavBeep2457Trace", Wave::tiny, "wav", "-o0", "2.4576", "48000", Target::trace, "-f11.025", 0x54439b7b68178397},
    {"TinyWavBeep1996R8000Wav", Wave::tiny, "wav", "-o0", "1.9968", "8000", Target::wav, "-f11.025", 0x0e126f8af6bf9e66, "off"},
    {"TinyWavBeep1996R44100Wav", Wave::tiny, "wav", "-o0", "1.9968", "44100", Target::wav, "-f11.025", 0x49dfe5f7c7fc4bb4, "off"},
    {"TinyWavBeep1996R48000Wav", Wave::tiny, "wav", "-o0", "1.9968", "48000", Target::wav, "-f11.025", 0x1b3f9327b4080e67, "off"},
    {"TinyWavBeep1996R192000Wav", Wave::tiny, "wav", "-o0", "1.9968", "192000", Target::wav, "-f11.025", 0x7b9ee9497d88d825, "off"},
    {"TinyWavBeep1996R44100Flac", Wave::tiny, "wav", "-o0", "1.9968", "44100", Target::flac, "-f11.025", 0xb843454a96ffe904, "off"},
    {"TinyWavBeep1996R48000Flac", Wave::tiny, "wav", "-o0", "1.9968", "48000", Target::flac, "-f11.025", 0xa721737df07d20ce, "off"},
    {"TinyWavBeep1996Trace", Wave::tiny, "wav", "-o0", "1.9968", "48000", Target::trace, "-f11.025", 0xf3a2157f23669606},
    {"TinyDatPrinter2457R8000Wav", Wave::tiny, "dat", "-o1", "2.4576", "8000", Target::wav, "-f44.1", 0x47c3476d552603b4},
    {"TinyDatPrinter2457R44100Wav", Wave::tiny, "dat", "-o1", "2.4576", "44100", Target::wav, "-f44.1", 0x576335cb55bf0d17},
    {"TinyDatPrinter2457R48000Wav", Wave::tiny, "dat", "-o1", "2.4576", "48000", Target::wav, "-f44.1", 0xacca949cae32a49f},
    {"TinyDatPrinter2457R192000Wav", Wave::tiny, "dat", "-o1", "2.4576", "192000", Target::wav, "-f44.1", 0x112d3d470fcc8efe},
    {"TinyDatPrinter2457R44100Flac", Wave::tiny, "dat", "-o1", "2.4576", "44100", Target::flac, "-f44.1", 0xbe7e6dbad77b5dc9},
    {"TinyDatPrinter2457R48000Flac", Wave::tiny, "dat", "-o1", "2.4576", "48000", Target::flac, "-f44.1", 0x75d53b02b625fd81},
    {"TinyDatPrinter2457Trace", Wave::tiny, "dat", "-o1", "2.4576", "48000", Target::trace, "-f44.1", 0xf30a94e8a0b06281},
    {"TinyDatPrinter1996R8000Wav", Wave::tiny, "dat", "-o1", "1.9968", "8000", Target::wav, "-f44.1", 0xb74d90d4b7ebeecf},
    {"TinyDatPrinter1996R44100Wav", Wave::tiny, "dat", "-o1", "1.9968", "44100", Target::wav, "-f44.1", 0xde4ca5c953400845},
    {"TinyDatPrinter1996R48000Wav", Wave::tiny, "dat", "-o1", "1.9968", "48000", Target::wav, "-f44.1", 0xe0bd8ca8f51c226c},
    {"TinyDatPrinter1996R192000Wav", Wave::tiny, "dat", "-o1", "1.9968", "192000", Target::wav, "-f44.1", 0x6cd67ef7752d0aa5},
    {"TinyDatPrinter1996R44100Flac", Wave::tiny, "dat", "-o1", "1.9968", "44100", Target::flac, "-f44.1", 0xd6842aee7f9d5ccc},
    {"TinyDatPrinter1996R48000Flac", Wave::tiny, "dat", "-o1", "1.9968", "48000", Target::flac, "-f44.1", 0x5fe56aaa37e6b2e4},
    {"TinyDatPrinter1996Trace", Wave::tiny, "dat", "-o1", "1.9968", "48000", Target::trace, "-f44.1", 0x2019952a4ff238c9},
    {"TinyWavPrinter2457R8000Wav", Wave::tiny, "wav", "-o1", "2.4576", "8000", Target::wav, "-f11.025", 0xec9b7d974aed4e3f},
    {"TinyWavPrinter2457R44100Wav", Wave::tiny, "wav", "-o1", "2.4576", "44100", Target::wav, "-f11.025", 0xc8a37092c1ceca0c},
    {"TinyWavPrinter2457R48000Wav", Wave::tiny, "wav", "-o1", "2.4576", "48000", Target::wav, "-f11.025", 0xc908e6e26ae429f6},
    {"TinyWavPrinter2457R192000Wav", Wave::tiny, "wav", "-o1", "2.4576", "192000", Target::wav, "-f11.025", 0xbf2ecc4977d1aec4},
    {"TinyWavPrinter2457R44100Flac", Wave::tiny, "wav", "-o1", "2.4576", "44100", Target::flac, "-f11.025", 0x5e73987fbcc1c323},
    {"TinyWavPrinter2457R48000Flac", Wave::tiny, "wav", "-o1", "2.4576", "48000", Target::flac, "-f11.025", 0x5c6170e436436816},
    {"TinyWavPrinter2457Trace", Wave::tiny, "wav", "-o1", "2.4576", "48000", Target::trace, "-f11.025", 0x24fc00c6ff55ef2a},
    {"TinyWavPrinter1996R8000Wav", Wave::tiny, "wav", "-o1", "1.9968", "8000", Target::wav, "-f11.025", 0x13c34ee301b0617e},
    {"TinyWavPrinter1996R44100Wav", Wave::tiny, "wav", "-o1", "1.9968", "44100", Target::wav, "-f11.025", 0xf5311a78cf0105e1},
    {"TinyWavPrinter1996R48000Wav", Wave::tiny, "wav", "-o1", "1.9968", "48000", Target::wav, "-f11.025", 0x96e59dd92f2fe0dd},
    {"TinyWavPrinter1996R192000Wav", Wave::tiny, "wav", "-o1", "1.9968", "192000", Target::wav, "-f11.025", 0xa6dd3737a67b223a},
    {"TinyWavPrinter1996R44100Flac", Wave::tiny, "wav", "-o1", "1.9968", "44100", Target::flac, "-f11.025", 0xd6315490159434ec},
    {"TinyWavPrinter1996R48000Flac", Wave::tiny, "wav", "-o1", "1.9968", "48000", Target::flac, "-f11.025", 0x9d3454d50e540507},
    {"TinyWavPrinter1996Trace", Wave::tiny, "wav", "-o1", "1.9968", "48000", Target::trace, "-f11.025", 0x16e57c5e9e5fe93b},
    {"LargestDatBeep2457R8000Wav", Wave::largest, "dat", "-o0", "2.4576", "8000", Target::wav, "-f44.1", 0xb53e11c7125cf4ed, "off"},
    {"LargestDatBeep2457R44100Wav", Wave::largest, "dat", "-o0", "2.4576", "44100", Target::wav, "-f44.1", 0x34044c4efece921d, "off"},
    {"LargestDatBeep2457R48000Wav", Wave::largest, "dat", "-o0", "2.4576", "48000", Target::wav, "-f44.1", 0x27e4b1c1e07e519e, "off"},
    {"LargestDatBeep2457R192000Wav", Wave::largest, "dat", "-o0", "2.4576", "192000", Target::wav, "-f44.1", 0x94ad5b122185ae9d, "off"},
    {"LargestDatBeep1996R8000Wav", Wave::largest, "dat", "-o0", "1.9968", "8000", Target::wav, "-f44.1", 0x4480989fa5b3f610, "off"},
    {"LargestDatBeep1996R44100Wav", Wave::largest, "dat", "-o0", "1.9968", "44100", Target::wav, "-f44.1", 0x968666cfb07e0de1, "off"},
    {"LargestDatBeep1996R48000Wav", Wave::largest, "dat", "-o0", "1.9968", "48000", Target::wav, "-f44.1", 0x2e56b16393784909, "off"},
    {"LargestDatBeep1996R192000Wav", Wave::largest, "dat", "-o0", "1.9968", "192000", Target::wav, "-f44.1", 0xe65a2469cfb4a16b, "off"},
    {"LargestDatBeep2457R48000Flac", Wave::largest, "dat", "-o0", "2.4576", "48000", Target::flac, "-f44.1", 0x7c5c4e4252e7fce3, "off"},
    {"LargestWavBeep1996R48000Wav", Wave::largest, "wav", "-o0", "1.9968", "48000", Target::wav, "-f22.05", 0xdd70c5ebd63b1573, "off"},
    {"MediumDatBeep2457Trace", Wave::medium, "dat", "-o0", "2.4576", "48000", Target::trace, "-f22.05", 0x06751551c7be9156},
    {"MediumWavBeep1996Trace", Wave::medium, "wav", "-o0", "1.9968", "48000", Target::trace, "-f8.0", 0xfe6a0e540acf3099},
    {"LargestDatPrinter2457R8000Wav", Wave::largest, "dat", "-o1", "2.4576", "8000", Target::wav, "-f44.1", 0xfc385be333af4b31},
    {"LargestDatPrinter2457R44100Wav", Wave::largest, "dat", "-o1", "2.4576", "44100", Target::wav, "-f44.1", 0x888161b45f671824},
    {"LargestDatPrinter2457R48000Wav", Wave::largest, "dat", "-o1", "2.4576", "48000", Target::wav, "-f44.1", 0x013ac8f2d0c46e8a},
    {"LargestDatPrinter2457R192000Wav", Wave::largest, "dat", "-o1", "2.4576", "192000", Target::wav, "-f44.1", 0x5d160c670c0b981e},
    {"LargestDatPrinter1996R8000Wav", Wave::largest, "dat", "-o1", "1.9968", "8000", Target::wav, "-f44.1", 0xd8a429b0ca24220c},
    {"LargestDatPrinter1996R44100Wav", Wave::largest, "dat", "-o1", "1.9968", "44100", Target::wav, "-f44.1", 0x635a19af551896a6},
    {"LargestDatPrinter1996R48000Wav", Wave::largest, "dat", "-o1", "1.9968", "48000", Target::wav, "-f44.1", 0x23baa272671d4be7},
    {"LargestDatPrinter1996R192000Wav", Wave::largest, "dat", "-o1", "1.9968", "192000", Target::wav, "-f44.1", 0xdd0c8390a4fdf892},
    {"LargestDatPrinter2457R48000Flac", Wave::largest, "dat", "-o1", "2.4576", "48000", Target::flac, "-f44.1", 0x2c985d1c5e2480a8},
    {"LargestWavPrinter1996R48000Wav", Wave::largest, "wav", "-o1", "1.9968", "48000", Target::wav, "-f22.05", 0x821f39ee2ef0350c},
    {"MediumDatPrinter2457Trace", Wave::medium, "dat", "-o1", "2.4576", "48000", Target::trace, "-f22.05", 0x1a7a124adee50a4e},
    {"MediumWavPrinter1996Trace", Wave::medium, "wav", "-o1", "1.9968", "48000", Target::trace, "-f8.0", 0x2ce42f46d887c4f6},
    // The machine's speaker (the default) and a filter list of one's own.
    {"TinyDatSpeaker2457R8000Wav", Wave::tiny, "dat", "-o0", "2.4576", "8000", Target::wav, "-f44.1", 0xb056c59d835451d7},
    {"TinyDatSpeaker2457R48000Wav", Wave::tiny, "dat", "-o0", "2.4576", "48000", Target::wav, "-f44.1", 0xda2d0a4014a2daa6},
    {"TinyWavSpeaker1996R44100Flac", Wave::tiny, "wav", "-o0", "1.9968", "44100", Target::flac, "-f11.025", 0xb93e13e392cb249c},
    {"LargestDatSpeaker2457R48000Wav", Wave::largest, "dat", "-o0", "2.4576", "48000", Target::wav, "-f22.05", 0x978dcf6b2c18d97f},
    {"LargestWavSpeaker1996R192000Wav", Wave::largest, "wav", "-o0", "1.9968", "192000", Target::wav, "-f8.0", 0x682e718b8dfd08cc},
    {"LargestDatFilterList2457R48000Wav", Wave::largest, "dat", "-o0", "2.4576", "48000", Target::wav, "-f22.05", 0x5a4f406cbf61a1ae,
     "LP4@3000+hp1@50+lp1@12000"},
    {"LargestDatPrinterSpeakerOff2457R48000Wav", Wave::largest, "dat", "-o1", "2.4576", "48000", Target::wav, "-f44.1",
     0x013ac8f2d0c46e8a, "off"},
};

// Holds no state of its own; it exists to bind the Golden parameter to the test body below.
class GoldenRender : public testing::TestWithParam<Golden> {};

// The steps depend on each other: the wave must be in the folder before the binary starts, and the
// run must have succeeded before its output is worth hashing. The fatal assertions end only the
// current row, so one broken setting does not hide the results of the others.
TEST_P(GoldenRender, OutputIsByteIdentical) {
  const Golden& g = GetParam();
  // The conversion to std::string makes this a comparison of text; == on two const char pointers
  // would compare addresses.
  const bool sixteen_bit = std::string(g.form) == "wav";
  // The extension has to match the sample width written below. The name stays relative, which
  // works because the binary is started with the temporary folder as its working directory.
  const std::string wave = sixteen_bit ? "WAVE.WAV" : "WAVE.DAT";
  TempDir dir;
  // A 16-bit wave takes two bytes a sample and has no RIFF header: the tiny one is 600 bytes
  // instead of 300, the largest 2,097,120 instead of 1,048,560.
  dir.write(wave, golden_wave_bytes(g.wave, sixteen_bit));
  // For audio the extension is what asks the binary for WAV or FLAC, so it is part of the setting
  // and not just a label.
  const std::string out = dir.file(g.target == Target::wav ? "out.wav" : g.target == Target::flac ? "out.flac" : "trace.txt");
  RunOptions options{.env = {{"SNRL_CLOCK", g.clock}, {"SNRL_RATE", g.rate}}, .cwd = dir.path()};
  // A null speaker must add no entry at all: building a string from a null pointer is undefined,
  // and an empty value would not be the same as leaving the variable out.
  if (g.speaker) options.env.emplace_back("SNRL_SPEAKER", g.speaker);
  if (g.target == Target::trace) {
    // The trace is the only output wanted here, so sound is turned off and no audio device is
    // needed.
    options.env.emplace_back("SNRL_AUDIO", "none");
    options.env.emplace_back("SNRL_TRACE", out);
  } else {
    options.env.emplace_back("SNRL_AUDIO", out);
  }
  const RunResult r = run_binary(snrl_binary(), {g.frequency, g.option, wave}, options);
  // Stops before the file is read and shows the binary's own error text, which says more than a
  // wrong sum would.
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string bytes = read_file(out);
  // An empty file would otherwise hash to the starting constant and be reported like a genuine new
  // sum.
  ASSERT_FALSE(bytes.empty());
  // Sixteen hexadecimal digits and the terminating null.
  char printed[17];
  // Zero padding keeps leading zeros, so a sum such as 0x0583ca8da6d4363a prints with all its
  // digits and can be compared with the table by eye. The cast makes the argument match %llx on
  // platforms where the 64-bit type is unsigned long.
  std::snprintf(printed, sizeof printed, "%016llx", static_cast<unsigned long long>(fnv1a(bytes)));
  // EXPECT_EQ shows the two integers in decimal, so the message adds the row's name and the
  // computed sum in the table's hexadecimal form, without the 0x. The word GOLDEN makes these
  // lines easy to pick out of a log when many rows change at once.
  EXPECT_EQ(fnv1a(bytes), g.sum) << "GOLDEN " << g.name << " " << printed;
}

// The name generator replaces GoogleTest's running index, giving names such as
// Renders/GoldenRender.OutputIsByteIdentical/TinyDatBeep2457Trace. A filter on them therefore
// keeps selecting the same row after others are inserted or reordered.
INSTANTIATE_TEST_SUITE_P(Renders, GoldenRender, testing::ValuesIn(goldens),
                         [](const testing::TestParamInfo<Golden>& row) { return std::string(row.param.name); });

}  // namespace
