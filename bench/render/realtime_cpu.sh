#!/bin/sh
# CPU cost of real-time playback: user + system time against wall time while
# the sound plays through SDL's dummy driver, which takes audio at the
# device's pace, and the wake-ups a second (voluntary context switches of
# every thread). Each command is timed by snrl_bench_time (wait4's rusage).
#
# Usage: bench/render/realtime_cpu.sh [BUILD_DIR] [SECONDS]   (default: build, 5)
set -eu
build=$(cd "${1:-build}" && pwd)
seconds=${2:-5}
timer=$build/snrl_bench_time
for f in "$timer" "$build/snrl_realtime_sound" "$build/snrl"; do
  [ -x "$f" ] || { echo "error: $f is not built (configure with -DSNRL_BENCH=ON)" >&2; exit 1; }
done
[ -f "$build/examples/MELODY.DAT" ] || { echo "error: $build/examples/MELODY.DAT is missing" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy

# measure NAME COMMAND...: runs it once and prints wall, CPU, their ratio and
# the wake-ups a second.
measure() {
  name=$1
  shift
  figures=$("$timer" "$@" 2>/dev/null) || { echo "error: $name failed" >&2; exit 1; }
  echo "$figures" | awk -v name="$name" '{
    printf "%-32s wall %6.2f s  CPU %6.3f s  %5.2f%% of one core  %4.0f wake-ups/s\n", name, $1 / 1e6, $2 / 1e6,
      100 * $2 / $1, $3 * 1e6 / $1 }'
}

measure "Sound alone, beep $seconds s, 22.05 kHz" "$build/snrl_realtime_sound" "$seconds"
# The player upper-cases its wave name, so it runs beside the wave.
cd "$build/examples"
measure "snrl melody (beep)" env SNRL_AUDIO=device "$build/snrl" melody
measure "snrl -o1 melody (printer port)" env SNRL_AUDIO=device "$build/snrl" -o1 melody
