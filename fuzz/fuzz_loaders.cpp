// The two loaders on random contents and lengths, through a real file.
//
// Input: a selector byte, then the contents; the file is exactly the
// contents. A selector of 0xFF takes one more byte, which picks one of the
// lengths around the loaders' limits, and the file is stretched to it with
// ftruncate (a sparse file: the bytes after the contents read as zero).
// The file lives in a private folder made once per process and is written
// in lower case but opened by its upper-case name, as the front end opens
// it. Checked: the result code for the length; the count and the buffer's
// allocated size (the length in samples, rounded up to the buffer's 4 KB
// alignment at most, or one 2 MB huge page for a large wave); each sample
// against a direct conversion of the file's bytes; a null buffer after
// every failure but a data failure.
#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "hosts/common/dos_file.h"
#include "dos/host.h"
#include "wave/loaders.h"

namespace {

// Lengths at and around the limits, chosen so that at most one loader reads
// a long file: 8-bit at SAMPLE_BUFFER_MAX (the largest it takes) and just
// above; 16-bit at SAMPLE_BUFFER_MAX words with an odd byte, and a word
// above; past 2^31 (which a 32-bit length would take as negative), past 2^32
// by a short file's length (which a 32-bit length would take as short) and
// far beyond. Reading a million bytes costs a fifth of a second under the
// sanitizers, which is why the stretched files are few.
constexpr std::int64_t LIMIT = SAMPLE_BUFFER_MAX;
constexpr std::int64_t STRETCHED_LENGTHS[8] = {
    LIMIT,        LIMIT + 1,         2 * LIMIT + 1,     2 * LIMIT + 2,
    0x80000001LL, 0x100000000LL + 3, 0x100000000LL + 2 * LIMIT, 0x10000000000LL};

// Tmpfs where the host has it: the target writes a file per input.
std::string temporary_root() {
  if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir && *tmpdir ? tmpdir : "/tmp";
}

// The loaders open their file through the host, as in the program: here
// the Linux host's DOS names and nothing else of it.
struct LoaderHost final : Host {
  std::FILE* open_read(const char* name, CharSet charset) override {
    DosFiles files;  // one a file, so that nothing piles up over the run
    return files.open_read(name, charset);
  }
  Machine& switch_on() override { std::abort(); }
  bool path_exists(const std::string&) override { return false; }
};

struct Folder {
  std::string path;
  std::string file;     // as written
  std::string opened;   // as the loaders are asked for it
  Folder() {
    std::string pattern = temporary_root() + "/snrl-fuzz-loaders-XXXXXX";
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    path = pattern;
    file = path + "/wave.bin";
    opened = path + "/WAVE.BIN";
    static LoaderHost host;
    use_host(&host);
  }
  ~Folder() { ::rmdir(path.c_str()); }
};

const Folder& folder() {
  static const Folder made;
  return made;
}

// Writes the file; false when the file system cannot stretch it that far.
bool write_file(const std::uint8_t* contents, std::size_t size, std::int64_t length) {
  const int fd = ::open(folder().file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(fd >= 0);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, contents + done, size - done);
    FUZZ_CHECK(n > 0);
    done += static_cast<std::size_t>(n);
  }
  const bool stretched = length == static_cast<std::int64_t>(size) || ::ftruncate(fd, length) == 0;
  FUZZ_CHECK(::close(fd) == 0);
  return stretched;
}

// The byte at offset in the file: the contents, then zeros.
unsigned file_byte(const std::uint8_t* contents, std::size_t size, std::int64_t offset) {
  return offset < static_cast<std::int64_t>(size) ? contents[offset] : 0;
}

void check_load(bool sixteen_bit, const std::uint8_t* contents, std::size_t size, std::int64_t length) {
  SampleBuffer samples = reinterpret_cast<SampleBuffer>(&samples);  // a loader must overwrite it
  const std::int32_t result = sixteen_bit ? load_wav(&samples, folder().opened.c_str(), CharSet::utf8)
                                          : load_dat(&samples, folder().opened.c_str(), CharSet::utf8);
  const std::int64_t expected = sixteen_bit ? length / 2 : length;
  if (expected == 0) {
    FUZZ_CHECK(result == LOAD_ERR_LENGTH && samples == nullptr);
    return;
  }
  if (expected > SAMPLE_BUFFER_MAX) {
    FUZZ_CHECK(result == LOAD_ERR_MEMORY && samples == nullptr);
    return;
  }
  FUZZ_CHECK(result == expected);
  FUZZ_CHECK(samples != nullptr);
  const std::size_t allocated = __sanitizer_get_allocated_size(samples);
  // A quarter of a megabyte and more is one 2 MB huge page.
  const bool huge = expected >= 256 * 1024 && allocated == (std::size_t{2} << 20);
  FUZZ_CHECK(allocated >= static_cast<std::size_t>(expected) &&
             (huge || allocated - static_cast<std::size_t>(expected) < 4096));
  for (std::int32_t i = 0; i < result; ++i) {
    // 16-bit: two's complement low byte first; offset binary is the high
    // byte plus 0x80, modulo 256.
    const unsigned want = sixteen_bit ? (file_byte(contents, size, 2 * std::int64_t{i} + 1) + 0x80) % 256
                                      : file_byte(contents, size, i);
    FUZZ_CHECK(samples[i] == want);
  }
  release_samples(samples);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool stretch = data[0] == 0xFF && size >= 2;
  const std::uint8_t* contents = data + (stretch ? 2 : 1);
  const std::size_t contents_size = size - (stretch ? 2 : 1);
  const std::int64_t length =
      stretch ? STRETCHED_LENGTHS[data[1] % 8] : static_cast<std::int64_t>(contents_size);
  if (length < static_cast<std::int64_t>(contents_size)) return 0;  // -max_len keeps this from happening
  if (!write_file(contents, contents_size, length)) return 0;
  check_load(false, contents, contents_size, length);
  check_load(true, contents, contents_size, length);
  // Gone at once, so that a run ended by a crash leaves only an empty folder.
  ::unlink(folder().file.c_str());
  return 0;
}
