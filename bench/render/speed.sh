#!/usr/bin/env bash
# Rendering speed: the largest wave (1,048,560 samples at 44.1 kHz) on the
# beep speaker into a 48 kHz .wav, beside sox resampling the same file to the
# same form. Prints seconds (best of RUNS) and the real-time factor of each.
#
# Usage: bench/render/speed.sh [BUILD_DIR]   (default: build)
set -eu
build=${1:-build}
runs=${RUNS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/snrl-speed-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# 1,048,560 samples of a 440 Hz tone, as 8-bit offset binary.
sox -r 44100 -n -t u8 -c 1 "$work/BIG.DAT" synth 1048560s sine 440 vol 0.8
wave_seconds=$(awk 'BEGIN { printf "%.3f", 1048560 / 44100 }')

# best_of COMMAND...: the shortest wall time of $runs runs, in seconds.
# The clock is bash's own (EPOCHREALTIME, microseconds), read without
# starting a process: timing with date(1) counted one date's exit and the
# next one's start, about a millisecond, into every run.
best_of() {
  best=
  i=0
  while [ "$i" -lt "$runs" ]; do
    start=${EPOCHREALTIME/[.,]/}
    "$@" >/dev/null 2>&1 || return 1
    end=${EPOCHREALTIME/[.,]/}
    t=$(((end - start) * 1000))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    i=$((i + 1))
  done
  awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }'
}

report() {
  awk -v name="$1" -v s="$2" -v w="$wave_seconds" \
    'BEGIN { printf "%-28s %8.4f s  %8.0f x real time\n", name, s, w / s }'
}

echo "wave: 1,048,560 samples at 44.1 kHz = $wave_seconds s; output 48 kHz 16-bit .wav; best of $runs"
t=$(best_of sox -t u8 -r 44100 -c 1 "$work/BIG.DAT" -r 48000 -b 16 "$work/sox.wav")
report "sox" "$t"

# The player upper-cases its wave name, so run it beside the wave.
snrl=$(cd "$build" && pwd)/snrl
if (cd "$work" && SNRL_AUDIO="$work/probe.wav" SNRL_RATE=48000 "$snrl" -f44.1 BIG.DAT >/dev/null 2>&1); then
  t=$(cd "$work" && export SNRL_AUDIO="$work/snrl.wav" SNRL_RATE=48000 && best_of "$snrl" -f44.1 BIG.DAT)
  report "snrl -f44.1 (whole chain)" "$t"
else
  echo "snrl -f44.1 (whole chain)    not measured: $build/snrl does not play yet"
fi

# The sound output alone, driven with the same edge pattern.
if [ -x "$build/snrl_bench_render" ]; then
  "$build/snrl_bench_render" --benchmark_filter=ToWav --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>/dev/null |
    awk -v w="$wave_seconds" '/ToWav.*_median/ { printf "%-28s %8.4f s  %8.0f x real time (median of 3)\n", "Sound alone (benchmark)", $2 / 1000, w * 1000 / $2 }'
fi
