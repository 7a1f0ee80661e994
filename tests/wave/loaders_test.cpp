// The two loaders on files the tests write, and on streams that misbehave
// (a read error, a file that shrinks, no length) through fopencookie.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "wave/loaders.h"

namespace {

using namespace std::string_literals;

constexpr const char* MSG_OPEN = "Error! file open failed.\n";
constexpr const char* MSG_LENGTH = "Error! file length is less than a word.\n";
constexpr const char* MSG_MEMORY = "Error! memory allocation failed.\n";
constexpr const char* MSG_DATA = "Error! data loading failed.\n";

enum class Form { dat, wav };

struct Loaded {
  std::int32_t result = 0;
  std::vector<std::uint8_t> samples;  // the first max(result, 0) samples
  bool buffer = false;                // *samples_out was not null
  bool zero_past_data = true;         // the buffer's bytes from result to units are 0
  std::string err;
};

// Runs one loader, captures its standard error, and releases the buffer.
// units: the buffer's length, when known, for zero_past_data.
template <typename Load>
Loaded run_loader(Load load, std::int64_t units = 0) {
  Loaded out;
  SampleBuffer samples = reinterpret_cast<SampleBuffer>(&out);  // must be overwritten
  testing::internal::CaptureStderr();
  out.result = load(&samples);
  out.err = testing::internal::GetCapturedStderr();
  out.buffer = samples != nullptr;
  if (samples && out.result > 0) out.samples.assign(samples, samples + out.result);
  if (samples && out.result > 0 && units > out.result)
    out.zero_past_data = std::all_of(samples + out.result, samples + units, [](std::uint8_t b) { return b == 0; });
  release_samples(samples);
  return out;
}

Loaded load_file(Form form, const std::string& path) {
  return run_loader([&](SampleBuffer* s) {
    return form == Form::dat ? load_dat(s, path.c_str(), CharSet::utf8) : load_wav(s, path.c_str(), CharSet::utf8);
  });
}

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

std::vector<std::uint8_t> samples_of(std::initializer_list<int> values) {
  return std::vector<std::uint8_t>(values.begin(), values.end());
}

std::string counting(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + 3) & 0xFF);
  return s;
}

struct FileCase {
  const char* label;
  Form form;
  std::string data;
  std::int32_t result;
  std::vector<std::uint8_t> samples;  // empty: not checked
  const char* err;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.label; }

class LoadFileTest : public testing::TestWithParam<FileCase> {};

TEST_P(LoadFileTest, ResultSamplesAndMessage) {
  const FileCase& c = GetParam();
  TempDir dir;
  const Loaded got = load_file(c.form, dir.write("wave.bin", c.data));
  EXPECT_EQ(got.result, c.result);
  EXPECT_EQ(got.err, c.err);
  if (!c.samples.empty()) {
    EXPECT_EQ(got.samples, c.samples);
  }
  if (c.result == LOAD_ERR_LENGTH) {
    EXPECT_FALSE(got.buffer);
  }
}

std::vector<std::uint8_t> dat_expected(const std::string& data) { return {data.begin(), data.end()}; }

std::vector<std::uint8_t> wav_expected(const std::string& data) {
  std::vector<std::uint8_t> s;
  for (std::size_t i = 1; i < data.size(); i += 2) s.push_back(static_cast<std::uint8_t>(data[i] ^ 0x80));
  return s;
}

const std::string riff = "RIFF\x24\x08\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xAC\0\0\x02\0\x10\0data\0\x08\0\0"s;

const FileCase file_cases[] = {
    {"DatEmpty", Form::dat, "", LOAD_ERR_LENGTH, {}, MSG_LENGTH},
    {"DatOneByte", Form::dat, "\x42", 1, samples_of({0x42}), ""},
    {"DatBytesUnchanged", Form::dat, bytes({0x00, 0x80, 0xFF, 0x7F}), 4, samples_of({0x00, 0x80, 0xFF, 0x7F}), ""},
    {"Dat1000Bytes", Form::dat, counting(1000), 1000, dat_expected(counting(1000)), ""},
    {"WavEmpty", Form::wav, "", LOAD_ERR_LENGTH, {}, MSG_LENGTH},
    {"WavOneByte", Form::wav, "\x42", LOAD_ERR_LENGTH, {}, MSG_LENGTH},
    {"WavThreeBytes", Form::wav, bytes({0x11, 0x22, 0x33}), 1, samples_of({0xA2}), ""},
    {"WavExtremes", Form::wav, bytes({0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0xFF, 0xFF}), 4,
     samples_of({0x00, 0xFF, 0x80, 0x7F}), ""},
    {"Wav1001Bytes", Form::wav, counting(1001), 500, wav_expected(counting(1001)), ""},
    // No header is read as one: a RIFF header is the first 22 samples.
    {"WavRiffHeaderIsSamples", Form::wav, riff + bytes({0x00, 0x40}), 23, wav_expected(riff + bytes({0x00, 0x40})),
     ""},
    // Large enough that the stream is read in several blocks, the last one
    // part full, the 16-bit form's odd byte at the very end.
    {"Dat100003Bytes", Form::dat, counting(100003), 100003, dat_expected(counting(100003)), ""},
    {"Wav100003Bytes", Form::wav, counting(100003), 50001, wav_expected(counting(100003)), ""},
};

INSTANTIATE_TEST_SUITE_P(Files, LoadFileTest, testing::ValuesIn(file_cases),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(LoadFile, MissingFileAndDirectoryFailToOpen) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder.dat"));
  for (Form form : {Form::dat, Form::wav}) {
    for (const std::string& path : {dir.file("missing.dat"), dir.file("folder.dat"), dir.file("FOLDER.DAT")}) {
      const Loaded got = load_file(form, path);
      EXPECT_EQ(got.result, LOAD_ERR_OPEN) << path;
      EXPECT_EQ(got.err, MSG_OPEN) << path;
      EXPECT_FALSE(got.buffer) << path;
    }
  }
}

TEST(LoadFile, OpensTheNameAsDosWould) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("samples"));
  dir.write("samples/voice.dat", "abc");
  const Loaded got = load_file(Form::dat, dir.path() + "/SAMPLES\\VOICE.DAT");
  EXPECT_EQ(got.result, 3);
  EXPECT_EQ(got.samples, samples_of({'a', 'b', 'c'}));
}

// Sparse files of the sizes around the buffer limit, and far beyond 4 GiB,
// which must not wrap to a small 32-bit length.
TEST(LoadFile, LengthLimitTakenInSixtyFourBits) {
  struct Case {
    Form form;
    std::int64_t length;
    std::int32_t result;
  };
  const std::int64_t max = SAMPLE_BUFFER_MAX;
  const std::int64_t four_gib = std::int64_t{1} << 32;
  const Case cases[] = {
      {Form::dat, max, SAMPLE_BUFFER_MAX},
      {Form::dat, max + 1, LOAD_ERR_MEMORY},
      {Form::dat, four_gib + 1, LOAD_ERR_MEMORY},
      {Form::wav, 2 * max + 1, SAMPLE_BUFFER_MAX},
      {Form::wav, 2 * max + 2, LOAD_ERR_MEMORY},
      {Form::wav, 2 * four_gib + 2, LOAD_ERR_MEMORY},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.write("big.bin", "");
    if (truncate(path.c_str(), static_cast<off_t>(c.length)) != 0) GTEST_SKIP() << "no sparse files here";
    const Loaded got = load_file(c.form, path);
    EXPECT_EQ(got.result, c.result) << c.length;
    EXPECT_EQ(got.err, c.result == LOAD_ERR_MEMORY ? MSG_MEMORY : "") << c.length;
    if (c.result == LOAD_ERR_MEMORY) {
      EXPECT_FALSE(got.buffer);
    }
  }
}

// A stream that claims `length` bytes, holds `data`, and after the data
// either ends or fails; or one that cannot seek at all.
struct FakeFile {
  std::string data;
  std::int64_t length = 0;
  bool fail_after_data = false;
  bool seekable = true;
  std::size_t trickle = 0;  // at most this many bytes a read call; 0: all asked for
  std::int64_t position = 0;
  bool closed = false;
};

std::FILE* open_fake(FakeFile* fake) {
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
    auto* f = static_cast<FakeFile*>(cookie);
    const auto held = static_cast<std::int64_t>(f->data.size());
    if (f->position >= held) return f->fail_after_data ? -1 : 0;
    if (f->trickle != 0) size = std::min(size, f->trickle);
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), held - f->position));
    std::memcpy(buffer, f->data.data() + f->position, n);
    f->position += static_cast<std::int64_t>(n);
    return static_cast<ssize_t>(n);
  };
  io.seek = [](void* cookie, off64_t* offset, int whence) -> int {
    auto* f = static_cast<FakeFile*>(cookie);
    if (!f->seekable) return -1;
    const std::int64_t base = whence == SEEK_END ? f->length : whence == SEEK_CUR ? f->position : 0;
    f->position = base + *offset;
    *offset = f->position;
    return 0;
  };
  io.close = [](void* cookie) -> int {
    static_cast<FakeFile*>(cookie)->closed = true;
    return 0;
  };
  return fopencookie(fake, "rb", io);
}

struct StreamCase {
  const char* label;
  Form form;
  FakeFile fake;
  std::int32_t result;
  std::vector<std::uint8_t> samples;
  const char* err;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.label; }

class LoadStreamTest : public testing::TestWithParam<StreamCase> {};

TEST_P(LoadStreamTest, ResultSamplesMessageAndClose) {
  const StreamCase& c = GetParam();
  FakeFile fake = c.fake;
  std::FILE* stream = open_fake(&fake);
  ASSERT_NE(stream, nullptr);
  const std::int64_t units = c.fake.length / (c.form == Form::dat ? 1 : 2);
  const Loaded got = run_loader(
      [&](SampleBuffer* s) { return c.form == Form::dat ? load_dat_stream(s, stream) : load_wav_stream(s, stream); },
      units <= SAMPLE_BUFFER_MAX ? units : 0);
  EXPECT_EQ(got.result, c.result);
  EXPECT_EQ(got.err, c.err);
  EXPECT_EQ(got.samples, c.samples);
  EXPECT_TRUE(got.zero_past_data) << "a file that ends early leaves the rest of the buffer zero";
  EXPECT_TRUE(fake.closed);
}

const StreamCase stream_cases[] = {
    // The file shrank after its length was taken: what it still held.
    {"DatEndsEarly", Form::dat, {.data = "abcd", .length = 10}, 4, samples_of({'a', 'b', 'c', 'd'}), ""},
    {"WavEndsEarlyMidWord", Form::wav, {.data = bytes({1, 2, 3, 4, 5}), .length = 10}, 2, samples_of({0x82, 0x84}),
     ""},
    {"DatEndsBeforeAnyByte", Form::dat, {.data = "", .length = 10}, LOAD_ERR_DATA, {}, MSG_DATA},
    {"WavEndsBeforeAnyWord", Form::wav, {.data = "x", .length = 10}, LOAD_ERR_DATA, {}, MSG_DATA},
    // A read error is never stored as a sample.
    {"DatReadError", Form::dat, {.data = "abc", .length = 10, .fail_after_data = true}, LOAD_ERR_DATA, {}, MSG_DATA},
    {"WavReadErrorMidWord", Form::wav, {.data = "abc", .length = 10, .fail_after_data = true}, LOAD_ERR_DATA, {},
     MSG_DATA},
    // Several blocks in, the file shrank to a part word, or failed.
    {"WavEndsEarlyAfterBlocks", Form::wav, {.data = counting(70001), .length = 200000}, 35000,
     wav_expected(counting(70001)), ""},
    {"DatReadErrorAfterBlocks", Form::dat, {.data = counting(70000), .length = 200000, .fail_after_data = true},
     LOAD_ERR_DATA, {}, MSG_DATA},
    {"WavReadErrorAfterBlocks", Form::wav, {.data = counting(70000), .length = 200000, .fail_after_data = true},
     LOAD_ERR_DATA, {}, MSG_DATA},
    // A stream that gives a few bytes a call (a pipe-like file system) is
    // read on until the whole length or its end.
    {"DatTrickle", Form::dat, {.data = counting(9001), .length = 9001, .trickle = 3}, 9001,
     dat_expected(counting(9001)), ""},
    {"WavTrickle", Form::wav, {.data = counting(9001), .length = 9001, .trickle = 3}, 4500,
     wav_expected(counting(9001)), ""},
    {"WavTrickleEndsEarly", Form::wav, {.data = counting(9001), .length = 20000, .trickle = 1}, 4500,
     wav_expected(counting(9001)), ""},
    {"DatNoLength", Form::dat, {.data = "abc", .length = 3, .seekable = false}, LOAD_ERR_OPEN, {}, MSG_OPEN},
    {"WavNoLength", Form::wav, {.data = "abcd", .length = 4, .seekable = false}, LOAD_ERR_OPEN, {}, MSG_OPEN},
    {"DatFourGiBPlusOne", Form::dat, {.data = "a", .length = (std::int64_t{1} << 32) + 1}, LOAD_ERR_MEMORY, {},
     MSG_MEMORY},
    {"WavFourGiBPlusTwo", Form::wav, {.data = "ab", .length = (std::int64_t{1} << 33) + 2}, LOAD_ERR_MEMORY, {},
     MSG_MEMORY},
};

INSTANTIATE_TEST_SUITE_P(Streams, LoadStreamTest, testing::ValuesIn(stream_cases),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(LoadStream, NullStreamIsAnOpenFailure) {
  for (Form form : {Form::dat, Form::wav}) {
    const Loaded got =
        run_loader([&](SampleBuffer* s) { return form == Form::dat ? load_dat_stream(s, nullptr) : load_wav_stream(s, nullptr); });
    EXPECT_EQ(got.result, LOAD_ERR_OPEN);
    EXPECT_EQ(got.err, MSG_OPEN);
    EXPECT_FALSE(got.buffer);
  }
}

}  // namespace
