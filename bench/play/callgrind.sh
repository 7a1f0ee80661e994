#!/bin/sh
# Instructions per sample of one playback of 1,048,560 samples at 44.1 kHz,
# counted by callgrind inside play_once: the machine's creation, play_wave
# and the machine's end (the wave's construction is left out; with
# link-time optimisation play_wave may be inlined, so it cannot be the
# function counted). The toggle names play_once itself and not its .cold
# part: the compiler may move the playback's loop there and jump to it, and
# a second toggle on the way in would stop the count.
#
#   bench/play/callgrind.sh [BUILD_DIR] [OUTPUT [SOUND]]
#       OUTPUT 0 beep (default), 1 printer; SOUND 0 no sound (default),
#       1 with the synthesis at 48 kHz, its samples dropped
set -eu
build=${1:-build}
output=${2:-0}
sound=${3:-0}
bench="$build/snrl_bench_play"
[ -x "$bench" ] || { echo "error: $bench not built (configure with -DSNRL_BENCH=ON)" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "error: valgrind is not installed" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" \
  --toggle-collect='*play_once(*int)' "$bench" --once "$output" "$sound" 2>"$out/log" ||
  { cat "$out/log" >&2; exit 1; }
total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out/cg.out")
samples=1048560
echo "instructions in play_once: $total"
echo "samples: $samples"
awk -v t="$total" -v n="$samples" 'BEGIN { printf "instructions per sample: %.1f\n", t / n }'
