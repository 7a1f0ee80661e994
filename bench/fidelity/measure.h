// The fidelity measurements of the band-limited synthesis, shared by
// snrl_fidelity and the fidelity test: the changes the player's handlers
// make on either line, the test wave's aliases, and the passband against
// the bare line. Everything drives Synth directly, as the machine would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/line_change.h"
#include "sound/speaker_filter.h"
#include "spectrum.h"

namespace fidelity {

enum class Line { beeper, dac };

// A timer clock and the period the player programs on it for -f44.1.
struct Clock {
  std::uint32_t hz;
  std::uint32_t period;
  double machine_rate() const { return static_cast<double>(hz) / period; }
};
inline constexpr Clock CLOCK_24576{2457600, 56};  // machine rate 43,885.7 Hz
inline constexpr Clock CLOCK_19968{1996800, 45};  // 44,373.3 Hz

// The test wave: a full-scale 8-bit sine of exactly SINE_PERIOD samples a
// period, about 3 s at 44.1 kHz. Its quantisation and the PWM's distortion
// fall on the tone's harmonics; every alias of the PWM carrier and of the
// DAC's images falls between them.
inline constexpr int SINE_PERIOD = 40;
inline constexpr int SINE_LENGTH = SINE_PERIOD * 3300;
std::vector<std::uint8_t> test_wave();
inline double test_tone_hz(Clock c) { return c.machine_rate() / SINE_PERIOD; }

// Samples analysed: the middle WINDOW samples of a render.
inline constexpr std::size_t WINDOW = 65536;
// Components this close to a harmonic count as the harmonic: beyond the
// window's main lobe (7 bins of 0.73 Hz at 48 kHz).
inline constexpr double GUARD_HZ = 12;
// The band of the targets: 18 kHz, or 0.375 of a lower rate (the kernel's
// passband edge, 16.5 kHz at 44.1 kHz).
double band_hz(std::uint32_t rate);

// The changes the player's handlers make for 8-bit samples: an interrupt
// one period after start, then one every period; at each the latch takes
// the sample, or the speaker goes low for floor(s * period / 256) + 1
// clocks and then high.
std::vector<LineChange> line_changes(const std::vector<std::uint8_t>& wave, std::uint32_t period, Line line,
                                     std::uint64_t start);

struct Render {
  std::vector<double> samples;
  double output_per_level = 0;  // Synth::output_per_level()
};
// The changes through Synth(clock_hz, rate, gain), passing through the
// speaker's band (none: the line itself), as one batch, finished at end.
Render render(std::uint32_t clock_hz, std::uint32_t rate, double gain, const std::vector<LineChange>& changes,
              std::uint64_t end, const SpeakerBand& band = {});

// The middle of a render of `samples` samples: `window` samples, or the
// largest power of two that leaves the first and last quarter out (the
// blocker settling, the end).
struct Span {
  std::size_t from, size;
};
Span middle(std::size_t samples, std::size_t window = WINDOW);
std::vector<double> slice(const std::vector<double>& x, Span span);

// The test wave through a line: its fundamental and the worst component up
// to limit_hz off the harmonics, in dB re the fundamental. The whole render
// goes to *whole when it is given.
AliasReport test_wave_aliases(Clock clock, std::uint32_t rate, Line line, double gain, double limit_hz,
                              Render* whole = nullptr);

// The tones of the passband figures at a rate: from 100 Hz to band_hz(rate),
// the band's edge among them.
std::vector<double> passband_tones(std::uint32_t rate);

// A full-scale tone at hz (127.5 + 127 sin, rounded to 8 bits, at the
// machine rate) through a line: the output's amplitude at hz, in levels,
// against the bare line's, in dB. The bare line is the level the machine
// puts on it, unfiltered: the DAC's latch held for each period (a
// zero-order hold), the speaker's pulses. Both are taken over the same
// stretch of time through the same window, so the figure is the
// synthesis's own response at hz (kernel and DC blocker).
double passband_error_db(Clock clock, std::uint32_t rate, Line line, double hz, double gain = 1.0,
                         std::size_t window = WINDOW, const SpeakerBand& band = {});

// The speaker's own response at hz, in dB: the beeper's full-scale tone at
// hz through the band against the same tone through the line itself (the
// kernel, the blocker and the pulses' own spectrum cancel).
double speaker_response_db(Clock clock, std::uint32_t rate, const SpeakerBand& band, double hz);

// The analogue Butterworth filters of band at hz: the product of
// 1 / sqrt(1 + (hz / corner)^(2 order)) for each low-pass and
// 1 / sqrt(1 + (corner / hz)^(2 order)) for each high-pass, in dB.
double analogue_response_db(const SpeakerBand& band, double hz);

// A voiced sound, as a stand-in for speech: a 150 Hz buzz with its
// harmonics to 3.3 kHz falling as 1 / k, peaking near 3/4 of full scale,
// as 8-bit samples at the machine rate.
std::vector<std::uint8_t> voiced_wave(double machine_rate, std::size_t samples);

// A wave through the beeper at period (the machine rate clock_hz / period)
// and rate: the energy within 1 kHz of the machine rate (the PWM carrier,
// below the output's Nyquist frequency) against the energy from 100 to
// 3400 Hz (the speech), in dB.
double carrier_against_speech_db(std::uint32_t clock_hz, std::uint32_t period, std::uint32_t rate,
                                 const std::vector<std::uint8_t>& wave, const SpeakerBand& band);

// The bare line's amplitude at hz between t0 and t1 seconds, windowed over
// that stretch: the levels (the speaker +0.5 low and -0.5 high, the DAC
// (latch - 128) / 256, summed; at clock 0 the speaker low and the latch 0)
// integrated exactly between the changes.
double bare_line_amplitude(const std::vector<LineChange>& changes, std::uint32_t clock_hz, double t0, double t1,
                           double hz);

}  // namespace fidelity
