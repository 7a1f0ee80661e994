/*
 * Follows a refused command line or a failed load with a line that says more about the cause or
 * what to type instead. Both entry points work after the fact: they take the outcome or error code
 * already decided and probe the file system again, so what they find can differ from what the
 * first attempt met. Where nothing useful turns up, they put no line. File names offered as
 * something to type go through shell_word, so that they can be pasted into a shell.
 */
#include "cli/hints.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/error_line.h"
#include "platform/host.h"
#include "wave/loaders.h"
#include "wave/sample_buffer.h"
#include "wave/wave_name.h"

namespace {

bool plain_shell_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("-_./=:,+@%", c) != nullptr;
}

// name with its extension (or the end of the name) replaced by ext.
std::string with_extension(std::string_view name, std::string_view ext, CharSet charset) {
  // The extension is the tail of the name and includes its dot, so cutting its length off the end
  // leaves the stem: SONG.DAT with ".WAV" gives SONG.WAV.
  const PathParts parts = split_path(name, charset);
  return std::string(name.substr(0, name.size() - parts.extension.size())) + std::string(ext);
}

// Whether name opens as the program would open it.
bool opens(const std::string& name, CharSet charset) {
  std::FILE* file = dos_open_read(name.c_str(), charset);
  if (!file) return false;
  std::fclose(file);
  return true;
}

// The option group as DOS would take a path from the root: `/` as `\`.
std::string dos_path(const std::string& group) {
  // Going byte by byte is sound in multi-byte names too, since neither Shift JIS nor UTF-8 uses
  // 0x2F inside a longer character.
  std::string path = group;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

void explain_outcome(const CommandLine& command, CharSet charset) {
  if (command.outcome == Outcome::unknown_extension) {
    put_error_line(
        "hint: a .DAT file plays as 8-bit and a .WAV file as 16-bit samples; -d or -w plays a file of any other "
        "name as 8-bit or 16-bit");
    return;
  }
  if (command.outcome != Outcome::invalid_option) return;
  const std::string& group = command.option_group;
  if (group.starts_with("/")) {
    const std::string path = dos_path(group);
    char name[WAVE_NAME_SIZE] = {};
    bool names_a_wave = false;
    // Strictly less, so that at least one zero of the cleared buffer remains as the terminator.
    // The steps after it mirror parse_command_line: /music/song is tried as \MUSIC\SONG.DAT.
    if (path.size() < sizeof name) {
      std::memcpy(name, path.data(), path.size());
      names_a_wave = add_default_ext(name, sizeof name, ".DAT", charset);
      upper_name(name, charset);
      names_a_wave = names_a_wave && opens(name, charset);
    }
    if (host().path_exists(group) || names_a_wave)
      put_error_line("hint: an argument that starts with / is a group of options; write the path as " +
                     shell_word(path));
    return;
  }
  const std::string_view letter = command.option_character;
  if (group.starts_with("--") || letter == "h" || letter == "H" || letter == "v" || letter == "V")
    put_error_line("hint: options are DOS-style, one letter after - or /; snrl -? prints the usage");
}

void explain_load_failure(const PlayOptions& options, std::int32_t code, CharSet charset) {
  const std::string name = options.wave_name;
  const bool sixteen_bit = options.format == FORMAT_LINEAR16;
  if (code == LOAD_ERR_OPEN) {
    std::FILE* file = dos_open_read(name.c_str(), charset);
    // Read before any other call can overwrite errno; it has meaning only if the open failed.
    const int reason = errno;
    if (file) {
      std::fclose(file);
      return;
    }
    if (reason == EISDIR) {
      put_error_line("note: " + name + " is a folder");
    } else {
      put_error_line("note: " + name + ": " + std::strerror(reason));
    }
    // Only a missing file makes the other form worth offering; after any other error the name
    // itself was found or could not be looked up.
    if (reason != ENOENT) return;
    // The same name in the other form, where it is there.
    const bool dat = compare_ext(name, ".DAT", charset) == 0;
    if (!dat && compare_ext(name, ".WAV", charset) != 0) return;
    const std::string other = with_extension(name, dat ? ".WAV" : ".DAT", charset);
    if (!opens(other, charset)) return;
    // The option follows the form of the file found, not the one asked for: with SONG.DAT missing
    // and SONG.WAV present, it suggests -w SONG.WAV.
    put_error_line("hint: " + other + " is here: snrl " + (dat ? "-w " : "-d ") + shell_word(other));
    return;
  }
  if (code == LOAD_ERR_MEMORY) {
    std::FILE* file = dos_open_read(name.c_str(), charset);
    if (!file) return;
    // Stays -1 if the seek fails, and ftell also returns -1 on failure, so one test below covers
    // both.
    long bytes = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) bytes = std::ftell(file);
    std::fclose(file);
    if (bytes < 0) return;
    // An odd last byte makes no 16-bit sample: 7 bytes count as 3.
    const long samples = sixteen_bit ? bytes / 2 : bytes;
    if (samples > SAMPLE_BUFFER_MAX) {
      put_error_line("note: " + name + " holds " + std::to_string(samples) + (sixteen_bit ? " 16-bit" : " 8-bit") +
                     " samples; snrl plays at most " + std::to_string(SAMPLE_BUFFER_MAX));
    } else {
      put_error_line("note: " + name + ": there was no memory for its " + std::to_string(samples) + " samples");
    }
  }
}

}  // namespace

std::string shell_word(std::string_view text) {
  bool plain = !text.empty();
  for (char c : text) plain = plain && plain_shell_char(c);
  if (plain) return std::string(text);
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so each one closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'. Empty text comes out as ''.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A note is worth no failure of its own: without the memory to make one,
// the program's own message stands alone.
void hint_after_outcome(const CommandLine& command, CharSet charset) {
  try {
    explain_outcome(command, charset);
  } catch (const std::bad_alloc&) {
  }
}

void note_load_failure(const PlayOptions& options, std::int32_t code, CharSet charset) {
  try {
    explain_load_failure(options, code, charset);
  } catch (const std::bad_alloc&) {
  }
}
