#include "hosts/web/web_host.h"

#include <exception>
#include <new>
#include <stdexcept>

#include "pc98/machine_fault.h"
#include "hosts/web/wav_sink.h"
#include "version.h"

Machine& WebHost::power_on() {
  MachineConfig config;
  config.clock_hz = settings_.clock_hz;
  if (outputs_.wav && settings_.audio != MachineSettings::Audio::none) {
    try {
      config.sound = std::make_unique<Sound>(std::make_unique<WavSink>(wav_, settings_.rate), settings_.clock_hz,
                                             settings_.speaker);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      machine_fail(std::string("error: internal error in the sound output: ") + e.what() + "\n");
    }
  }
  if (outputs_.vcd) dump_ = std::make_unique<VcdTrace>(vcd_, settings_.clock_hz, outputs_.date, "snrl " SNRL_VERSION);
  config.trace = dump_.get();
  // The lines as the machine starts them: the speaker low, the latch at the
  // converter's zero.
  if (outputs_.pins)
    pins_ = std::make_unique<LineLevels>(false, PrinterLatch().value(), static_cast<std::size_t>(wave_samples()));
  config.lines = pins_.get();
  machine_ = std::make_unique<Machine>(std::move(config));
  return *machine_;
}

void WebHost::finish() {
  if (!machine_) return;
  end_clock_ = machine_->clock();
  // The dump's writes cannot fail in memory but for the memory itself,
  // which throws.
  if (dump_) dump_->finish(end_clock_);
  machine_->finish();
}

void WebHost::abandon() {
  if (machine_) machine_->abandon();
  pins_.reset();
  dump_.reset();
  vcd_.bytes.clear();
  wav_.clear();
}
