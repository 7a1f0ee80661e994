#!/bin/sh
# CPU cost of real-time playback: user + system time against wall time while
# the sound plays through SDL's dummy driver, which consumes audio at the
# device's pace. Prints both and their ratio.
#
# Usage: bench/render/realtime_cpu.sh [BUILD_DIR] [SECONDS]   (default: build, 5)
set -eu
build=${1:-build}
seconds=${2:-5}
export SDL_AUDIODRIVER=dummy

# measure NAME COMMAND...: runs it under GNU time and prints the figures.
measure() {
  name=$1
  shift
  figures=$(mktemp)
  /usr/bin/time -o "$figures" -f "%e %U %S" "$@" >/dev/null 2>&1 || true
  tail -1 "$figures" | awk -v name="$name" '{ cpu = $2 + $3
    printf "%-34s wall %6.2f s  user %5.2f s  sys %5.2f s  CPU %5.2f%% of wall\n", name, $1, $2, $3, 100 * cpu / $1 }'
  rm -f "$figures"
}

measure "Sound alone, beep ${seconds} s at 22.05 kHz" "$(cd "$build" && pwd)/snrl_realtime_sound" "$seconds"

# The player upper-cases its wave name, so run it beside the wave.
snrl=$(cd "$build" && pwd)/snrl
if [ -f "$build/examples/MELODY.DAT" ] && (cd "$build/examples" && SNRL_AUDIO=none "$snrl" melody >/dev/null 2>&1); then
  cd "$build/examples"
  measure "snrl melody (beep)" env SNRL_AUDIO=device "$snrl" melody
  measure "snrl -o1 melody (printer port)" env SNRL_AUDIO=device "$snrl" -o1 melody
else
  echo "snrl melody                        not measured: $build/snrl does not play yet"
fi
