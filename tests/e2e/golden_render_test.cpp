// Golden checksums of whole renders: the .wav and .flac files and the trace
// that the built binary writes for a table of settings (both outputs, both
// wave forms, both timer clocks, four output rates, a tiny wave, a medium
// one and the largest). Any change to the machine, the synthesis or the
// file output that moves one byte of any of them fails here. The sums are
// FNV-1a 64 of the whole file, libsndfile's header included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "golden_waves.h"
#include "support/run_binary.h"

namespace {

enum class Target { wav, flac, trace };

struct Golden {
  const char* name;
  Wave wave;
  const char* form;  // dat (8-bit) or wav (16-bit)
  const char* option;
  const char* clock;
  const char* rate;
  Target target;
  const char* frequency;
  std::uint64_t sum;
};

void PrintTo(const Golden& g, std::ostream* os) { *os << g.name; }

std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325u;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3u;
  }
  return h;
}

const Golden goldens[] = {
    {"TinyDatBeep2457R8000Wav", Wave::tiny, "dat", "-o0", "2.4576", "8000", Target::wav, "-f44.1", 0xde5aee2ae1c9c2e1},
    {"TinyDatBeep2457R44100Wav", Wave::tiny, "dat", "-o0", "2.4576", "44100", Target::wav, "-f44.1", 0xc2078336149860ec},
    {"TinyDatBeep2457R48000Wav", Wave::tiny, "dat", "-o0", "2.4576", "48000", Target::wav, "-f44.1", 0xc22460d73b44e3f7},
    {"TinyDatBeep2457R192000Wav", Wave::tiny, "dat", "-o0", "2.4576", "192000", Target::wav, "-f44.1", 0x81c29b726d1896ba},
    {"TinyDatBeep2457R44100Flac", Wave::tiny, "dat", "-o0", "2.4576", "44100", Target::flac, "-f44.1", 0x0583ca8da6d4363a},
    {"TinyDatBeep2457R48000Flac", Wave::tiny, "dat", "-o0", "2.4576", "48000", Target::flac, "-f44.1", 0x427f3dad727a5c9c},
    {"TinyDatBeep2457Trace", Wave::tiny, "dat", "-o0", "2.4576", "48000", Target::trace, "-f44.1", 0x6f8e1fe401eaca7c},
    {"TinyDatBeep1996R8000Wav", Wave::tiny, "dat", "-o0", "1.9968", "8000", Target::wav, "-f44.1", 0x890c07f7971a5901},
    {"TinyDatBeep1996R44100Wav", Wave::tiny, "dat", "-o0", "1.9968", "44100", Target::wav, "-f44.1", 0x08d2e3f1552b65e8},
    {"TinyDatBeep1996R48000Wav", Wave::tiny, "dat", "-o0", "1.9968", "48000", Target::wav, "-f44.1", 0xa037440a6ea74b0b},
    {"TinyDatBeep1996R192000Wav", Wave::tiny, "dat", "-o0", "1.9968", "192000", Target::wav, "-f44.1", 0x2358a9ab3baa9cfc},
    {"TinyDatBeep1996R44100Flac", Wave::tiny, "dat", "-o0", "1.9968", "44100", Target::flac, "-f44.1", 0x7e01561948c30f23},
    {"TinyDatBeep1996R48000Flac", Wave::tiny, "dat", "-o0", "1.9968", "48000", Target::flac, "-f44.1", 0xf82b251cffa98d98},
    {"TinyDatBeep1996Trace", Wave::tiny, "dat", "-o0", "1.9968", "48000", Target::trace, "-f44.1", 0x8b98766bd29927c0},
    {"TinyWavBeep2457R8000Wav", Wave::tiny, "wav", "-o0", "2.4576", "8000", Target::wav, "-f11.025", 0x2e45c0c83151e9e9},
    {"TinyWavBeep2457R44100Wav", Wave::tiny, "wav", "-o0", "2.4576", "44100", Target::wav, "-f11.025", 0xe5c4dcf0b7e6f498},
    {"TinyWavBeep2457R48000Wav", Wave::tiny, "wav", "-o0", "2.4576", "48000", Target::wav, "-f11.025", 0x0f3cf63aba558061},
    {"TinyWavBeep2457R192000Wav", Wave::tiny, "wav", "-o0", "2.4576", "192000", Target::wav, "-f11.025", 0x52ad80cb1d7eab85},
    {"TinyWavBeep2457R44100Flac", Wave::tiny, "wav", "-o0", "2.4576", "44100", Target::flac, "-f11.025", 0xaaf43adf5428640e},
    {"TinyWavBeep2457R48000Flac", Wave::tiny, "wav", "-o0", "2.4576", "48000", Target::flac, "-f11.025", 0xad8def14e3ccd55f},
    {"TinyWavBeep2457Trace", Wave::tiny, "wav", "-o0", "2.4576", "48000", Target::trace, "-f11.025", 0x54439b7b68178397},
    {"TinyWavBeep1996R8000Wav", Wave::tiny, "wav", "-o0", "1.9968", "8000", Target::wav, "-f11.025", 0x0e126f8af6bf9e66},
    {"TinyWavBeep1996R44100Wav", Wave::tiny, "wav", "-o0", "1.9968", "44100", Target::wav, "-f11.025", 0x49dfe5f7c7fc4bb4},
    {"TinyWavBeep1996R48000Wav", Wave::tiny, "wav", "-o0", "1.9968", "48000", Target::wav, "-f11.025", 0x1b3f9327b4080e67},
    {"TinyWavBeep1996R192000Wav", Wave::tiny, "wav", "-o0", "1.9968", "192000", Target::wav, "-f11.025", 0x7b9ee9497d88d825},
    {"TinyWavBeep1996R44100Flac", Wave::tiny, "wav", "-o0", "1.9968", "44100", Target::flac, "-f11.025", 0xb843454a96ffe904},
    {"TinyWavBeep1996R48000Flac", Wave::tiny, "wav", "-o0", "1.9968", "48000", Target::flac, "-f11.025", 0xa721737df07d20ce},
    {"TinyWavBeep1996Trace", Wave::tiny, "wav", "-o0", "1.9968", "48000", Target::trace, "-f11.025", 0xf3a2157f23669606},
    {"TinyDatPrinter2457R8000Wav", Wave::tiny, "dat", "-o1", "2.4576", "8000", Target::wav, "-f44.1", 0xc4f626e1c13111de},
    {"TinyDatPrinter2457R44100Wav", Wave::tiny, "dat", "-o1", "2.4576", "44100", Target::wav, "-f44.1", 0x29266b83d5df742a},
    {"TinyDatPrinter2457R48000Wav", Wave::tiny, "dat", "-o1", "2.4576", "48000", Target::wav, "-f44.1", 0x0adf373ecb309fdf},
    {"TinyDatPrinter2457R192000Wav", Wave::tiny, "dat", "-o1", "2.4576", "192000", Target::wav, "-f44.1", 0x262ebf9a0662994e},
    {"TinyDatPrinter2457R44100Flac", Wave::tiny, "dat", "-o1", "2.4576", "44100", Target::flac, "-f44.1", 0x491087fec5b13763},
    {"TinyDatPrinter2457R48000Flac", Wave::tiny, "dat", "-o1", "2.4576", "48000", Target::flac, "-f44.1", 0x20d83ef2bc148bd8},
    {"TinyDatPrinter2457Trace", Wave::tiny, "dat", "-o1", "2.4576", "48000", Target::trace, "-f44.1", 0xf30a94e8a0b06281},
    {"TinyDatPrinter1996R8000Wav", Wave::tiny, "dat", "-o1", "1.9968", "8000", Target::wav, "-f44.1", 0xd9a23f28d8624d0c},
    {"TinyDatPrinter1996R44100Wav", Wave::tiny, "dat", "-o1", "1.9968", "44100", Target::wav, "-f44.1", 0x5e0cf23e5dd08dec},
    {"TinyDatPrinter1996R48000Wav", Wave::tiny, "dat", "-o1", "1.9968", "48000", Target::wav, "-f44.1", 0x860f602a786540d3},
    {"TinyDatPrinter1996R192000Wav", Wave::tiny, "dat", "-o1", "1.9968", "192000", Target::wav, "-f44.1", 0x58108a73a1264dcc},
    {"TinyDatPrinter1996R44100Flac", Wave::tiny, "dat", "-o1", "1.9968", "44100", Target::flac, "-f44.1", 0x7bab05b331405669},
    {"TinyDatPrinter1996R48000Flac", Wave::tiny, "dat", "-o1", "1.9968", "48000", Target::flac, "-f44.1", 0xe401f4c27b05901e},
    {"TinyDatPrinter1996Trace", Wave::tiny, "dat", "-o1", "1.9968", "48000", Target::trace, "-f44.1", 0x2019952a4ff238c9},
    {"TinyWavPrinter2457R8000Wav", Wave::tiny, "wav", "-o1", "2.4576", "8000", Target::wav, "-f11.025", 0x38cebe3634c15375},
    {"TinyWavPrinter2457R44100Wav", Wave::tiny, "wav", "-o1", "2.4576", "44100", Target::wav, "-f11.025", 0xa8485bd2e80b440c},
    {"TinyWavPrinter2457R48000Wav", Wave::tiny, "wav", "-o1", "2.4576", "48000", Target::wav, "-f11.025", 0x34245ddc92e80c1c},
    {"TinyWavPrinter2457R192000Wav", Wave::tiny, "wav", "-o1", "2.4576", "192000", Target::wav, "-f11.025", 0x7f4aeeb608e81540},
    {"TinyWavPrinter2457R44100Flac", Wave::tiny, "wav", "-o1", "2.4576", "44100", Target::flac, "-f11.025", 0x97fafc7401f92b26},
    {"TinyWavPrinter2457R48000Flac", Wave::tiny, "wav", "-o1", "2.4576", "48000", Target::flac, "-f11.025", 0x57b9bc81b9f7cab6},
    {"TinyWavPrinter2457Trace", Wave::tiny, "wav", "-o1", "2.4576", "48000", Target::trace, "-f11.025", 0x24fc00c6ff55ef2a},
    {"TinyWavPrinter1996R8000Wav", Wave::tiny, "wav", "-o1", "1.9968", "8000", Target::wav, "-f11.025", 0x98db27999f748122},
    {"TinyWavPrinter1996R44100Wav", Wave::tiny, "wav", "-o1", "1.9968", "44100", Target::wav, "-f11.025", 0x3371f8fec8866092},
    {"TinyWavPrinter1996R48000Wav", Wave::tiny, "wav", "-o1", "1.9968", "48000", Target::wav, "-f11.025", 0x9c5d2f77ac13b77b},
    {"TinyWavPrinter1996R192000Wav", Wave::tiny, "wav", "-o1", "1.9968", "192000", Target::wav, "-f11.025", 0x5a0d7a25c7620339},
    {"TinyWavPrinter1996R44100Flac", Wave::tiny, "wav", "-o1", "1.9968", "44100", Target::flac, "-f11.025", 0xcc498eea829682fa},
    {"TinyWavPrinter1996R48000Flac", Wave::tiny, "wav", "-o1", "1.9968", "48000", Target::flac, "-f11.025", 0x3a4f559d555ee8ac},
    {"TinyWavPrinter1996Trace", Wave::tiny, "wav", "-o1", "1.9968", "48000", Target::trace, "-f11.025", 0x16e57c5e9e5fe93b},
    {"LargestDatBeep2457R8000Wav", Wave::largest, "dat", "-o0", "2.4576", "8000", Target::wav, "-f44.1", 0xb53e11c7125cf4ed},
    {"LargestDatBeep2457R44100Wav", Wave::largest, "dat", "-o0", "2.4576", "44100", Target::wav, "-f44.1", 0x34044c4efece921d},
    {"LargestDatBeep2457R48000Wav", Wave::largest, "dat", "-o0", "2.4576", "48000", Target::wav, "-f44.1", 0x27e4b1c1e07e519e},
    {"LargestDatBeep2457R192000Wav", Wave::largest, "dat", "-o0", "2.4576", "192000", Target::wav, "-f44.1", 0x94ad5b122185ae9d},
    {"LargestDatBeep1996R8000Wav", Wave::largest, "dat", "-o0", "1.9968", "8000", Target::wav, "-f44.1", 0x4480989fa5b3f610},
    {"LargestDatBeep1996R44100Wav", Wave::largest, "dat", "-o0", "1.9968", "44100", Target::wav, "-f44.1", 0x968666cfb07e0de1},
    {"LargestDatBeep1996R48000Wav", Wave::largest, "dat", "-o0", "1.9968", "48000", Target::wav, "-f44.1", 0x2e56b16393784909},
    {"LargestDatBeep1996R192000Wav", Wave::largest, "dat", "-o0", "1.9968", "192000", Target::wav, "-f44.1", 0xe65a2469cfb4a16b},
    {"LargestDatBeep2457R48000Flac", Wave::largest, "dat", "-o0", "2.4576", "48000", Target::flac, "-f44.1", 0x7c5c4e4252e7fce3},
    {"LargestWavBeep1996R48000Wav", Wave::largest, "wav", "-o0", "1.9968", "48000", Target::wav, "-f22.05", 0xdd70c5ebd63b1573},
    {"MediumDatBeep2457Trace", Wave::medium, "dat", "-o0", "2.4576", "48000", Target::trace, "-f22.05", 0x06751551c7be9156},
    {"MediumWavBeep1996Trace", Wave::medium, "wav", "-o0", "1.9968", "48000", Target::trace, "-f8.0", 0xfe6a0e540acf3099},
    {"LargestDatPrinter2457R8000Wav", Wave::largest, "dat", "-o1", "2.4576", "8000", Target::wav, "-f44.1", 0xa8bcd89d54a26c35},
    {"LargestDatPrinter2457R44100Wav", Wave::largest, "dat", "-o1", "2.4576", "44100", Target::wav, "-f44.1", 0xc5374ad2f6c09639},
    {"LargestDatPrinter2457R48000Wav", Wave::largest, "dat", "-o1", "2.4576", "48000", Target::wav, "-f44.1", 0xd6177366698b0a62},
    {"LargestDatPrinter2457R192000Wav", Wave::largest, "dat", "-o1", "2.4576", "192000", Target::wav, "-f44.1", 0x272457fe643170f2},
    {"LargestDatPrinter1996R8000Wav", Wave::largest, "dat", "-o1", "1.9968", "8000", Target::wav, "-f44.1", 0x4e6bc87823121922},
    {"LargestDatPrinter1996R44100Wav", Wave::largest, "dat", "-o1", "1.9968", "44100", Target::wav, "-f44.1", 0xa7d2ff9508eea086},
    {"LargestDatPrinter1996R48000Wav", Wave::largest, "dat", "-o1", "1.9968", "48000", Target::wav, "-f44.1", 0x9476a55714a921ce},
    {"LargestDatPrinter1996R192000Wav", Wave::largest, "dat", "-o1", "1.9968", "192000", Target::wav, "-f44.1", 0xfe86923e3d3ba3a8},
    {"LargestDatPrinter2457R48000Flac", Wave::largest, "dat", "-o1", "2.4576", "48000", Target::flac, "-f44.1", 0x934b31dd8913e931},
    {"LargestWavPrinter1996R48000Wav", Wave::largest, "wav", "-o1", "1.9968", "48000", Target::wav, "-f22.05", 0x4d9a3c9a95c6cd7c},
    {"MediumDatPrinter2457Trace", Wave::medium, "dat", "-o1", "2.4576", "48000", Target::trace, "-f22.05", 0x1a7a124adee50a4e},
    {"MediumWavPrinter1996Trace", Wave::medium, "wav", "-o1", "1.9968", "48000", Target::trace, "-f8.0", 0x2ce42f46d887c4f6},
};

class GoldenRender : public testing::TestWithParam<Golden> {};

TEST_P(GoldenRender, OutputIsByteIdentical) {
  const Golden& g = GetParam();
  const bool sixteen_bit = std::string(g.form) == "wav";
  const std::string wave = sixteen_bit ? "WAVE.WAV" : "WAVE.DAT";
  TempDir dir;
  dir.write(wave, golden_wave_bytes(g.wave, sixteen_bit));
  const std::string out = dir.file(g.target == Target::wav ? "out.wav" : g.target == Target::flac ? "out.flac" : "trace.txt");
  RunOptions options{.env = {{"SNRL_CLOCK", g.clock}, {"SNRL_RATE", g.rate}}, .cwd = dir.path()};
  if (g.target == Target::trace) {
    options.env.emplace_back("SNRL_AUDIO", "none");
    options.env.emplace_back("SNRL_TRACE", out);
  } else {
    options.env.emplace_back("SNRL_AUDIO", out);
  }
  const RunResult r = run_binary(snrl_binary(), {g.frequency, g.option, wave}, options);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string bytes = read_file(out);
  ASSERT_FALSE(bytes.empty());
  char printed[17];
  std::snprintf(printed, sizeof printed, "%016llx", static_cast<unsigned long long>(fnv1a(bytes)));
  EXPECT_EQ(fnv1a(bytes), g.sum) << "GOLDEN " << g.name << " " << printed;
}

INSTANTIATE_TEST_SUITE_P(Renders, GoldenRender, testing::ValuesIn(goldens),
                         [](const testing::TestParamInfo<Golden>& row) { return std::string(row.param.name); });

}  // namespace
