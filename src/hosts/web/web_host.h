// The browser host of the program and its machine (dos/host.h): the
// wave in emscripten's in-memory file system, found by DOS names as on
// Linux (hosts/common/dos_file.h), and the outputs kept in memory for the page.
//
// What a run makes, as the page asked for it:
//   - the WAV file, byte for byte the file the CLI writes for
//     SNRL_AUDIO=OUT.wav at the same settings (wav_sink.h);
//   - the Value Change Dump, as SNRL_TRACE=NAME.vcd writes it;
//   - the levels of the speaker line and the printer latch over time
//     (line_levels.h), from the changes the machine hands to the sound.
// The outputs come into being when the program's first hardware operation
// switches the machine on and are complete when finish() has returned.
// Standard output is a console: the program flushes each print, so that
// the page sees the lines of both streams in the order a terminal shows
// them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc98/machine.h"
#include "hosts/common/posix_host.h"
#include "hosts/common/settings.h"
#include "trace/vcd_trace.h"
#include "hosts/web/byte_chunks.h"
#include "hosts/web/line_levels.h"

struct WebOutputs {
  bool wav = false;   // the sound as a WAV file (none with SNRL_AUDIO=none)
  bool vcd = false;   // the dump
  bool pins = false;  // the lines' levels
  std::string date;   // the dump's $date
};

class WebHost final : public PosixHost {
 public:
  WebHost(const MachineSettings& settings, WebOutputs outputs) : settings_(settings), outputs_(std::move(outputs)) {}

  // Throws a MachineFault when the sound cannot be made, std::bad_alloc
  // without memory.
  Machine& power_on() override;
  // The end of the machine's time: the dump written out to it, then the
  // sound completed and the lines' last changes recorded. A failure is a
  // MachineFault.
  void finish() override;
  // The run failed: the outputs are dropped.
  void abandon() override;

  // The outputs, complete after finish(); empty when not asked for or
  // abandoned.
  const ByteChunks& wav() const { return wav_; }
  const ByteChunks& vcd() const { return vcd_.bytes; }
  const LineLevels* pins() const { return pins_.get(); }
  std::uint32_t clock_hz() const { return settings_.clock_hz; }
  std::uint32_t rate() const { return settings_.rate; }
  // The clock at which the machine's time ended.
  std::uint64_t end_clock() const { return end_clock_; }

 private:
  const MachineSettings settings_;
  const WebOutputs outputs_;
  std::uint64_t end_clock_ = 0;
  ByteChunks wav_;
  ChunkStream vcd_;
  // The dump writes into vcd_ and the machine into the dump and the
  // levels: destroyed in the reverse order.
  std::unique_ptr<VcdTrace> dump_;
  std::unique_ptr<LineLevels> pins_;
  std::unique_ptr<Machine> machine_;
};
