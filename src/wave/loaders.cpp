#include "wave/loaders.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos/host.h"

namespace {

// Standard output first: "Loading wave ... " comes before the message in a
// pipe or a log as on a terminal.
void report(const char* message) {
  std::fflush(stdout);
  std::fputs(message, stderr);
}

std::int32_t fail_open() {
  report("Error! file open failed.\n");
  return LOAD_ERR_OPEN;
}

std::int32_t fail_length() {
  report("Error! file length is less than a word.\n");
  return LOAD_ERR_LENGTH;
}

std::int32_t fail_memory() {
  report("Error! memory allocation failed.\n");
  return LOAD_ERR_MEMORY;
}

std::int32_t fail_data() {
  report("Error! data loading failed.\n");
  return LOAD_ERR_DATA;
}

// The stream's length in bytes, never narrowed to 32 bits on its way, so
// that a file of 4 GiB and more cannot pass as a short one; -1 when the
// stream cannot seek. Leaves the stream at its start.
std::int64_t stream_length(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(file);
  if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) return -1;
  return static_cast<std::int64_t>(end);
}

// The buffer is not zeroed here: read_samples zeroes what the file does not
// fill.
SampleBuffer allocate_samples(std::size_t count) { return static_cast<SampleBuffer>(std::malloc(count)); }

// The loaders' common start on an open stream: the length in units of
// unit_bytes, empty and oversized files refused, the buffer allocated.
// Returns the number of samples to read (positive), or a result code after
// closing the stream; on success *samples_out holds the buffer.
std::int32_t measure_and_allocate(SampleBuffer* samples_out, std::FILE* file, std::int64_t unit_bytes) {
  *samples_out = nullptr;
  if (!file) return fail_open();
  const std::int64_t bytes = stream_length(file);
  if (bytes < 0) {
    std::fclose(file);
    return fail_open();
  }
  const std::int64_t units = bytes / unit_bytes;
  if (units == 0) {
    std::fclose(file);
    return fail_length();
  }
  // The limit is checked on the 64-bit length before it is narrowed.
  if (units > SAMPLE_BUFFER_MAX) {
    std::fclose(file);
    return fail_memory();
  }
  const auto count = static_cast<std::int32_t>(units);
  *samples_out = allocate_samples(static_cast<std::size_t>(count));
  if (!*samples_out) {
    std::fclose(file);
    return fail_memory();
  }
  return count;
}

}  // namespace

std::int32_t load_dat(SampleBuffer* samples_out, const char* name, CharSet charset) {
  return load_dat_stream(samples_out, dos_open_read(name, charset));
}

std::int32_t load_wav(SampleBuffer* samples_out, const char* name, CharSet charset) {
  return load_wav_stream(samples_out, dos_open_read(name, charset));
}

namespace {

// Words of a 16-bit file taken from the stream at a time: a 32 KB block on
// the stack, read by the stream straight from the file, so a largest file
// takes 64 reads.
constexpr std::size_t WORDS_A_BLOCK = 16384;

// The loaders' common end: up to count samples read straight into samples,
// then the stream closed. A byte (8-bit) is the sample itself; of a
// little-endian word (16-bit) the sample is the high byte with its sign bit
// inverted, two's complement to offset binary, the low byte being below
// what the 8-bit outputs resolve. A stream that ends early (the file shrank
// while it was read) keeps what it held, a final part word not counted; a
// read error keeps nothing. Returns the samples read, or LOAD_ERR_DATA.
//
// The stream is asked for as many units as it may give at once rather
// than one unit a call: it ends, fails and counts whole units exactly as a
// loop of single reads would, without a call and a reload of the stream's
// pointers for every byte (a store of a byte may alias the stream's own
// read pointer, so a loop of getc must load it again). The 8-bit form
// lands in the buffer directly (the stream reads the whole blocks of the
// file without passing them through its own buffer); the 16-bit form
// passes through one block of words at a time, never the whole file.
std::int32_t read_samples(SampleBuffer samples, std::FILE* file, std::int32_t count, std::int64_t unit_bytes) {
  const auto wanted = static_cast<std::size_t>(count);
  std::size_t read = 0;
  if (unit_bytes == 1) {
    read = std::fread(samples, 1, wanted, file);
  } else {
    std::uint8_t block[2 * WORDS_A_BLOCK];
    while (read < wanted) {
      const std::size_t ask = std::min(WORDS_A_BLOCK, wanted - read);
      const std::size_t got = std::fread(block, 2, ask, file);
      for (std::size_t i = 0; i < got; ++i) samples[read + i] = static_cast<std::uint8_t>(block[2 * i + 1] ^ 0x80);
      read += got;
      if (got < ask) break;
    }
  }
  std::memset(samples + read, 0, wanted - read);  // the buffer is zero-filled past the data
  const bool read_failed = std::ferror(file) != 0;
  std::fclose(file);
  if (read_failed || read == 0) return fail_data();
  return static_cast<std::int32_t>(read);
}

}  // namespace

std::int32_t load_dat_stream(SampleBuffer* samples_out, std::FILE* file) {
  const std::int32_t size = measure_and_allocate(samples_out, file, 1);
  if (size < 0) return size;
  return read_samples(*samples_out, file, size, 1);
}

std::int32_t load_wav_stream(SampleBuffer* samples_out, std::FILE* file) {
  const std::int32_t words = measure_and_allocate(samples_out, file, 2);
  if (words < 0) return words;
  return read_samples(*samples_out, file, words, 2);
}

void release_samples(SampleBuffer samples) { std::free(samples); }
