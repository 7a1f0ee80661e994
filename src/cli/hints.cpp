#include "cli/hints.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "dos/error_line.h"
#include "dos/host.h"
#include "wave/loaders.h"
#include "wave/sample_buffer.h"
#include "wave/shell_word.h"
#include "wave/wave_name.h"

namespace {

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

// Whether the option group reads as a path rather than as options: it names
// an existing file or folder, or a wave with the default extension, or it
// holds a second `/` (as a path from the root does, and `~/...` once the
// shell has made it one).
bool reads_as_path(const std::string& group, CharSet charset) {
  if (group.find('/', 1) != std::string::npos || host().path_exists(group)) return true;
  const std::string path = dos_path(group);
  char name[WAVE_NAME_SIZE] = {};
  if (path.size() >= sizeof name) return false;
  std::memcpy(name, path.data(), path.size());
  if (!add_default_ext(name, sizeof name, ".DAT", charset)) return false;
  upper_name(name, charset);
  return opens(name, charset);
}

// value (kHz) as -f writes it: 22.05, 8, 11.025.
std::string frequency_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

const char* const OPTION_LETTERS = "the options are -f<kHz> (1.0 to 44.1), -o0 or -o1, -d, -w and '-?', in lower case";

void explain_outcome(const CommandLine& command, CharSet charset) {
  switch (command.outcome) {
    case Outcome::unknown_extension:
      put_error_line(
          "hint: a .DAT file plays as 8-bit and a .WAV file as 16-bit samples; -d or -w plays a file of any other "
          "name as 8-bit or 16-bit");
      return;
    case Outcome::frequency_out_of_range: {
      const double hz = command.options.frequency;
      if (!(hz >= 1000 && std::isfinite(hz))) return;
      const double khz = hz / 1000;
      if (khz >= FREQUENCY_MIN && khz <= FREQUENCY_MAX) {
        put_error_line("hint: -f takes kHz: " + frequency_text(hz) + " Hz is -f" + frequency_text(khz));
      } else {
        put_error_line("hint: -f takes kHz, from 1.0 to 44.1 (-f22.05 for 22050 Hz)");
      }
      return;
    }
    case Outcome::invalid_output_port:
      put_error_line("hint: -o0 plays on the beep speaker, -o1 on the printer port");
      return;
    case Outcome::f_needs_value:
    case Outcome::o_needs_value: {
      // A number in the next argument was meant as the value.
      const char* next = command.next_argument;
      if (!next || !((next[0] >= '0' && next[0] <= '9') || next[0] == '.')) return;
      const char letter = command.outcome == Outcome::f_needs_value ? 'f' : 'o';
      put_error_line(std::string("hint: the value goes right after its letter, in the same argument: ") +
                     shell_word(command.option_group + next) + (letter == 'f' ? " (kHz)" : ""));
      return;
    }
    case Outcome::invalid_option:
      break;
    default:
      return;
  }
  const std::string& group = command.option_group;
  if (group.starts_with("/") && reads_as_path(group, charset)) {
    put_error_line("hint: an argument that starts with / is a group of options; write the path as " +
                   shell_word(dos_path(group)));
    return;
  }
  const std::string_view letter = command.option_character;
  if (group.starts_with("--") || letter == "h" || letter == "H" || letter == "v" || letter == "V") {
    put_error_line("hint: options are DOS-style, one letter after - or /; snrl '-?' prints the usage");
    return;
  }
  put_error_line(std::string("hint: ") + OPTION_LETTERS);
}

// name as it is on disk, or as typed (typed_name) where it is not there.
std::string shown_name(const std::string& name, const char* typed, CharSet charset) {
  return host().disk_name(name.c_str(), typed, charset).path;
}

void explain_load_failure(const PlayOptions& options, std::int32_t code, CharSet charset) {
  const std::string name = options.wave_name;
  const std::string shown = shown_name(name, options.typed_name, charset);
  const bool sixteen_bit = options.format == FORMAT_LINEAR16;
  if (code == LOAD_ERR_OPEN) {
    std::FILE* file = dos_open_read(name.c_str(), charset);
    const int reason = errno;
    if (file) {
      std::fclose(file);
      return;
    }
    if (reason == EISDIR) {
      put_error_line("note: " + shown + " is a folder");
    } else {
      put_error_line("note: " + shown + ": " + std::strerror(reason));
    }
    if (reason != ENOENT) return;
    // The same name in the other form, where it is there.
    const bool dat = compare_ext(name, ".DAT", charset) == 0;
    if (!dat && compare_ext(name, ".WAV", charset) != 0) return;
    const std::string other = with_extension(name, dat ? ".WAV" : ".DAT", charset);
    if (!opens(other, charset)) return;
    const std::string other_shown = shown_name(other, other.c_str(), charset);
    put_error_line("hint: " + other_shown + " is here: snrl " + (dat ? "-w " : "-d ") + shell_word(other_shown));
    return;
  }
  std::FILE* file = dos_open_read(name.c_str(), charset);
  if (!file) return;
  long bytes = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) bytes = std::ftell(file);
  std::fclose(file);
  if (bytes < 0) return;
  const long samples = sixteen_bit ? bytes / 2 : bytes;
  if (code == LOAD_ERR_LENGTH) {
    if (bytes == 0) {
      put_error_line("note: " + shown + " is empty");
    } else {
      put_error_line("note: " + shown + " holds " + std::to_string(bytes) +
                     " byte, and a 16-bit sample takes 2; -d plays it as one 8-bit sample");
    }
    return;
  }
  if (code != LOAD_ERR_MEMORY) return;
  if (samples > SAMPLE_BUFFER_MAX) {
    put_error_line("note: " + shown + " holds " + std::to_string(samples) + (sixteen_bit ? " 16-bit" : " 8-bit") +
                   " samples; snrl plays at most " + std::to_string(SAMPLE_BUFFER_MAX));
  } else {
    put_error_line("note: " + shown + ": there was no memory for its " + std::to_string(samples) + " samples");
  }
}

void explain_case_twins(const PlayOptions& options, CharSet charset) {
  const DiskName shown = host().disk_name(options.wave_name, options.typed_name, charset);
  if (!shown.found || shown.case_twins.empty()) return;
  const PathParts parts = split_path(shown.path, charset);
  const std::string folder(parts.directory);
  std::string others;
  for (std::size_t i = 0; i < shown.case_twins.size(); ++i) {
    if (i > 0) others += i + 1 == shown.case_twins.size() ? " and " : ", ";
    others += folder + shown.case_twins[i];
  }
  put_error_line("note: " + shown.path + " is played; " + others +
                 (shown.case_twins.size() == 1 ? " differs" : " differ") + " from it only in letter case");
}

}  // namespace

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

void note_case_twins(const PlayOptions& options, CharSet charset) {
  try {
    explain_case_twins(options, charset);
  } catch (const std::bad_alloc&) {
  }
}
