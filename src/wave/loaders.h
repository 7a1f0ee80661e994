// Wave loaders: a whole file of raw samples into one SampleBuffer.
//
// No header is interpreted; the file is sample data from its first byte.
// Each loader opens the name with dos_open_read, reads it through a buffered
// stream in whole bytes (8-bit) or little-endian words (16-bit), as many a
// read as the stream gives, into the buffer (the 8-bit form straight in, the
// 16-bit form through one 32 KB block at a time, never a copy of the whole
// file), closes it on every path, and on failure prints its one message on
// standard error and returns its code.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dos/char_set.h"
#include "wave/sample_buffer.h"

// Result codes; the messages are printed by the loaders themselves.
inline constexpr std::int32_t LOAD_ERR_OPEN = -1;    // "Error! file open failed.\n"
inline constexpr std::int32_t LOAD_ERR_LENGTH = -2;  // "Error! file length is less than a word.\n"
inline constexpr std::int32_t LOAD_ERR_MEMORY = -3;  // "Error! memory allocation failed.\n"
inline constexpr std::int32_t LOAD_ERR_DATA = -4;    // "Error! data loading failed.\n"

// 8-bit offset-binary file: every byte is one sample as it stands. Returns
// the number of samples read (1 to SAMPLE_BUFFER_MAX) with *samples_out set
// to a zero-filled buffer of the file's length; or
//   LOAD_ERR_OPEN    not found, not a regular file, or length unknown;
//   LOAD_ERR_LENGTH  an empty file;
//   LOAD_ERR_MEMORY  longer than SAMPLE_BUFFER_MAX bytes, or no memory;
//   LOAD_ERR_DATA    a read error, or no byte could be read.
// *samples_out is null after LOAD_ERR_OPEN, LOAD_ERR_LENGTH and
// LOAD_ERR_MEMORY and holds the buffer after LOAD_ERR_DATA. A file that ends
// before its first-seen length yields the samples actually read.
std::int32_t load_dat(SampleBuffer* samples_out, const char* name, CharSet charset);

// 16-bit linear file: each little-endian word becomes the sample (high byte
// + 0x80) mod 256; a trailing odd byte is ignored. Results as load_dat, with
// the length counted in words: LOAD_ERR_LENGTH for a file of 0 or 1 byte,
// LOAD_ERR_MEMORY above SAMPLE_BUFFER_MAX words.
std::int32_t load_wav(SampleBuffer* samples_out, const char* name, CharSet charset);

// The same work on a stream already open for reading (null stands for a
// failed open), which the loader closes: load_dat(samples_out, name, charset)
// is load_dat_stream(samples_out, dos_open_read(name, charset)). The length
// is the stream's end as fseek/ftell find it.
std::int32_t load_dat_stream(SampleBuffer* samples_out, std::FILE* file);
std::int32_t load_wav_stream(SampleBuffer* samples_out, std::FILE* file);

// Frees a buffer from either loader; a null buffer is ignored.
void release_samples(SampleBuffer samples);
