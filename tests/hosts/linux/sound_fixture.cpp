/*
 * Feeds generated line changes to a sound output, renders the same changes straight through Synth
 * for comparison, and reads back the resulting files and folders. play_periods stops short of
 * finish, which the caller makes with end_clock, the clock synth_reference also ends at. Tests
 * that change process-wide state run their body through run_child, whose pipe carries what send
 * writes.
 */
#include "sound_fixture.h"

#include <dirent.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

bool apply_period(Sound& sound, std::uint64_t k, std::uint32_t period, std::string& error) {
  ChangeList list;
  emit_period(list, k, period);
  return sound.apply(list.changes, error);
}

bool play_periods(Sound& sound, std::uint64_t periods, std::uint32_t period, std::string& error) {
  for (std::uint64_t k = 0; k < periods; ++k) {
    if (!apply_period(sound, k, period, error) || !sound.advance((k + 1) * period, error)) return false;
  }
  return true;
}

std::vector<std::int16_t> synth_reference(std::uint64_t periods, std::uint32_t period, std::uint32_t clock_hz,
                                          std::uint32_t rate) {
  Synth synth(clock_hz, rate);
  const std::uint64_t chunk = clock_hz / Sound::RENDER_CHUNK_DIVISOR;
  std::uint64_t next_render = chunk;
  std::vector<std::int16_t> out;
  for (std::uint64_t k = 0; k < periods; ++k) {
    emit_period(synth, k, period);
    const std::uint64_t clock = (k + 1) * period;
    if (clock >= next_render) {
      // Counted from the clock reached, not from multiples of chunk: with chunk 100 and period 60
      // the renders fall at 120, 240 and 360, not 120, 240 and 300.
      synth.render(clock, out);
      next_render = clock + chunk;
    }
  }
  synth.finish(end_clock(periods, period), out);
  return out;
}

MachineSettings file_settings(const std::string& path, std::uint32_t rate, std::uint32_t clock_hz) {
  MachineSettings s;
  s.audio = MachineSettings::Audio::file;
  s.audio_path = path;
  s.rate = rate;
  s.clock_hz = clock_hz;
  // The line itself, as synth_reference renders it: both lines move here.
  s.speaker = SpeakerBand{};
  return s;
}

AudioFile read_audio(const std::string& path) {
  AudioFile a;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return a;
  a.format = info.format;
  a.rate = info.samplerate;
  a.channels = info.channels;
  a.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  sf_count_t got = sf_read_short(f, a.samples.data(), static_cast<sf_count_t>(a.samples.size()));
  // A short read leaves ok false; a valid file with no frames passes, as 0 equals 0.
  a.ok = got == static_cast<sf_count_t>(a.samples.size());
  sf_close(f);
  return a;
}

std::vector<std::string> list_folder(const std::string& path) {
  std::vector<std::string> names;
  DIR* d = opendir(path.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

void send(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

ChildResult run_child(const std::function<int(int)>& body, const std::function<void(int)>& on_closed) {
  ChildResult r;
  int p[2];
  if (pipe(p) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    // _exit skips the exit handlers and stdio buffers copied from the parent, so the child cannot
    // run or flush them a second time.
    _exit(body(p[1]));
  }
  // The read below meets end of file only once no write end is open, so the parent must drop its
  // own first.
  close(p[1]);
  char buf[4096];
  for (;;) {
    ssize_t n = read(p[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.message.append(buf, static_cast<std::size_t>(n));
  }
  close(p[0]);
  // Runs before waitpid: until the child is reaped its process id cannot be reused, so a signal
  // sent here cannot hit another process.
  if (on_closed) on_closed(pid);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
  return r;
}
