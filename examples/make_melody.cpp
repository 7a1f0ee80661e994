// Writes the example wave, a short melody at 22.05 kHz, in both forms the
// player reads: MELODY.DAT (8-bit offset binary) and MELODY.WAV (16-bit
// little-endian linear samples with no header, since the player takes every
// byte of the file as sample data).
//
// Usage: snrl_make_melody FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t RATE = 22050;  // samples per second
constexpr double PI = 3.14159265358979323846;

struct Note {
  int key;            // MIDI key number: 60 is middle C, 69 is A 440 Hz
  std::int64_t at;    // start, in eighths
  std::int64_t len;   // length, in eighths
};

// A phrase in C major pentatonic, two bars and a held close.
constexpr Note TUNE[] = {
    {76, 0, 1}, {79, 1, 1}, {81, 2, 2}, {79, 4, 1}, {76, 5, 1}, {74, 6, 2},
    {72, 8, 1}, {74, 9, 1}, {76, 10, 1}, {79, 11, 1}, {76, 12, 2}, {74, 14, 2},
    {72, 16, 6},
    // A soft low voice under the phrase.
    {48, 0, 4}, {55, 4, 4}, {57, 8, 4}, {55, 12, 4}, {48, 16, 6},
};
constexpr std::int64_t EIGHTH = RATE * 3 / 16;  // 0.1875 s: 160 beats a minute
constexpr std::int64_t TAIL = RATE / 2;         // ring-out after the last note

// One plucked-sounding note: a few harmonics under a soft attack and an
// exponential decay, faded out smoothly at its end.
void add_note(std::vector<double>& mix, const Note& n) {
  const double hz = 440.0 * std::pow(2.0, (n.key - 69) / 12.0);
  const double level = n.key < 60 ? 0.22 : 0.32;
  const std::int64_t start = n.at * EIGHTH;
  const std::int64_t length = n.len * EIGHTH + RATE / 10;  // overlaps the next note a little
  const std::int64_t attack = RATE * 12 / 1000;
  const std::int64_t release = RATE * 40 / 1000;
  const double decay_per_sample = std::exp(-1.0 / (0.35 * RATE));
  double envelope_decay = 1.0;
  for (std::int64_t i = 0; i < length && start + i < static_cast<std::int64_t>(mix.size()); ++i) {
    double env = envelope_decay;
    envelope_decay *= decay_per_sample;
    if (i < attack) env *= 0.5 - 0.5 * std::cos(PI * static_cast<double>(i) / attack);
    if (i > length - release) env *= 0.5 - 0.5 * std::cos(PI * static_cast<double>(length - i) / release);
    const double phase = 2.0 * PI * hz * static_cast<double>(i) / RATE;
    const double tone = std::sin(phase) + 0.30 * std::sin(2.0 * phase) + 0.10 * std::sin(3.0 * phase);
    mix[static_cast<std::size_t>(start + i)] += level * env * tone;
  }
}

bool write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::perror(path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: snrl_make_melody FOLDER\n", stderr);
    return 1;
  }
  std::int64_t end = 0;
  for (const Note& n : TUNE) end = std::max(end, (n.at + n.len) * EIGHTH);
  std::vector<double> mix(static_cast<std::size_t>(end + TAIL), 0.0);
  for (const Note& n : TUNE) add_note(mix, n);

  // Peak at 90% of full scale: loud on the beeper, never clipped.
  double peak = 0.0;
  for (double x : mix) peak = std::max(peak, std::fabs(x));
  const double gain = peak > 0.0 ? 0.9 / peak : 0.0;

  std::vector<unsigned char> dat, wav;
  dat.reserve(mix.size());
  wav.reserve(mix.size() * 2);
  for (double x : mix) {
    const long v = std::lround(x * gain * 32767.0);
    const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    wav.push_back(static_cast<unsigned char>(s & 0xFF));
    wav.push_back(static_cast<unsigned char>(s >> 8));
    // 8-bit offset binary: the high byte with its top bit inverted, which is
    // what the player keeps of a 16-bit sample, so both files play alike.
    dat.push_back(static_cast<unsigned char>((s >> 8) ^ 0x80));
  }
  const std::string folder = argv[1];
  return write_file(folder + "/MELODY.DAT", dat) && write_file(folder + "/MELODY.WAV", wav) ? 0 : 1;
}
