// snrl in a web page: the functions the page's script (web/core.js) calls
// on a module instance of its own for each render.
//
// snrl_web_run runs the program once as main() runs it on Linux: the
// machine's settings read and checked first (a bad one is the only line
// printed), then the program, then the end of the machine's time; a fault
// of the machine or a lack of memory is one "error: " line after the open
// "Playing wave ... " line has been ended, and status 1. The lines go to
// standard output and standard error, which the script reads byte by byte.
// The other functions give the outputs the run made, in the module's
// memory, until the instance is dropped.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "cli/number_readers.h"
#include "dos/error_line.h"
#include "hosts/common/host_run.h"
#include "hosts/common/settings.h"
#include "play/play_wave.h"
#include "play/sample_clock.h"
#include "hosts/common/dump_date.h"
#include "hosts/web/web_host.h"

namespace {

// Names come from the page's strings, which are Unicode: UTF-8 here.
constexpr CharSet CHARSET = CharSet::utf8;

// The output flags of snrl_web_run.
constexpr int OUTPUT_WAV = 1;
constexpr int OUTPUT_VCD = 2;
constexpr int OUTPUT_PINS = 4;

std::unique_ptr<WebHost> web_host;

// The value of name in env, "NAME=value" strings; null when not set.
const char* find_setting(std::span<const char* const> env, std::string_view name) {
  for (const char* entry : env) {
    const std::string_view e(entry);
    if (e.size() > name.size() && e.starts_with(name) && e[name.size()] == '=') return entry + name.size() + 1;
  }
  return nullptr;
}

// The settings of the CLI that mean something here, as the table marks
// them (SNRL_AUDIO is none, or a render kept in memory for any other
// value). The trace and the time played are the page's to ask for and to
// show.
bool read_page_settings(std::span<const char* const> env, MachineSettings& settings) {
  const auto in_page = [env](const Setting& setting) {
    return setting.in_page ? find_setting(env, setting.name) : nullptr;
  };
  if (!read_settings(in_page, settings)) return false;
  if (settings.audio == MachineSettings::Audio::list_devices) {
    put_error_line(std::string("error: ") + AUDIO_SETTING +
                   "=device:?: a web page has no audio devices to list; it plays the render itself");
    return false;
  }
  return true;
}


int run_with_settings(std::span<const char* const> argv, std::span<const char* const> env, int outputs) {
  MachineSettings settings;
  if (!read_page_settings(env, settings)) return 1;
  WebOutputs wanted;
  wanted.wav = (outputs & OUTPUT_WAV) != 0;
  wanted.vcd = (outputs & OUTPUT_VCD) != 0;
  wanted.pins = (outputs & OUTPUT_PINS) != 0;
  if (wanted.vcd) wanted.date = dump_date(find_setting(env, "SOURCE_DATE_EPOCH"));
  web_host = std::make_unique<WebHost>(settings, std::move(wanted));
  return run_on_host(*web_host, argv, CHARSET);
}

const ByteChunks* output_bytes(int which) {
  if (!web_host) return nullptr;
  return which == 0 ? &web_host->wav() : &web_host->vcd();
}

}  // namespace

extern "C" {

// Runs the program on argv[0 .. argc) (argv[0] the program's name), with
// env[0 .. envc) the settings as "NAME=value" strings (those of the table
// that a page reads, hosts/common/settings.cpp, and SOURCE_DATE_EPOCH for
// the dump's date; others are not read), making the outputs of the flags (1 the WAV file, 2 the dump, 4
// the line's levels). Returns the exit status. Once for a module instance.
EMSCRIPTEN_KEEPALIVE int snrl_web_run(int argc, const char* const* argv, int envc, const char* const* env,
                                      int outputs) {
  int status = 1;
  try {
    status = run_with_settings(std::span(argv, static_cast<std::size_t>(argc)),
                               std::span(env, static_cast<std::size_t>(envc)), outputs);
  } catch (const std::bad_alloc&) {
    put_error_line("error: out of memory");
  }
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

// The WAV file (which 0) or the dump (which 1) after the run: its size, and
// its blocks in order (ByteChunks). Empty when not made.
EMSCRIPTEN_KEEPALIVE double snrl_web_output_size(int which) {
  const ByteChunks* bytes = output_bytes(which);
  return bytes ? static_cast<double>(bytes->size()) : 0.0;
}
EMSCRIPTEN_KEEPALIVE int snrl_web_output_blocks(int which) {
  const ByteChunks* bytes = output_bytes(which);
  return bytes ? static_cast<int>(bytes->blocks()) : 0;
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* snrl_web_output_block(int which, int index) {
  return output_bytes(which)->block(static_cast<std::size_t>(index));
}
EMSCRIPTEN_KEEPALIVE int snrl_web_output_block_size(int which, int index) {
  return static_cast<int>(output_bytes(which)->block_size(static_cast<std::size_t>(index)));
}

// The settings the run used: the output rate and the timer clock, in Hz.
EMSCRIPTEN_KEEPALIVE std::uint32_t snrl_web_rate() { return web_host ? web_host->rate() : 0; }
EMSCRIPTEN_KEEPALIVE std::uint32_t snrl_web_clock_hz() { return web_host ? web_host->clock_hz() : 0; }

// The levels of the line the wave played on after the run
// (LineLevels::played()): the line (0 speaker, 1 printer latch; -1 when
// none were recorded), the number of entries, their clocks (doubles) and
// levels (bytes), and the clock the machine's time ended at.
EMSCRIPTEN_KEEPALIVE int snrl_web_pins_line() {
  const LineLevels* pins = web_host ? web_host->pins() : nullptr;
  if (!pins) return -1;
  return pins->played() == LineLevels::Line::printer ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int snrl_web_pins_count() {
  const LineLevels* pins = web_host->pins();
  return static_cast<int>(pins->levels(pins->played()).clocks.size());
}
EMSCRIPTEN_KEEPALIVE const double* snrl_web_pins_clocks() {
  const LineLevels* pins = web_host->pins();
  return pins->levels(pins->played()).clocks.data();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* snrl_web_pins_levels() {
  const LineLevels* pins = web_host->pins();
  return pins->levels(pins->played()).levels.data();
}
EMSCRIPTEN_KEEPALIVE double snrl_web_end_clock() {
  return web_host ? static_cast<double>(web_host->end_clock()) : 0.0;
}

// Counter 0's period for -f<frequency_text> on the clock of SNRL_CLOCK
// (2.4576 when clock_1996 is 0, else 1.9968), as the player works it out.
EMSCRIPTEN_KEEPALIVE int snrl_web_period(const char* frequency_text, int clock_1996) {
  return period_for(read_frequency(frequency_text), timer_clock_khz(clock_1996 ? 0x80 : 0x00));
}

}  // extern "C"
