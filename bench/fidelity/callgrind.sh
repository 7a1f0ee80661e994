#!/usr/bin/env bash
# Instructions of the synthesis at each output rate, counted by callgrind
# (the counts repeat exactly from run to run): the largest wave (1,048,560
# samples of a 440 Hz tone, 8-bit) played with -f44.1 on one output and one
# timer clock into a .wav at each rate, the whole process from the dynamic
# loader to the exit. For each rate it prints the phases of the rate, the
# whole process in total and a wave sample, the step path (Synth's batch
# path, the steps' blend included) a step, the output stage (Synth::emit,
# with the sum, the blocker and the buffer's upkeep) an output sample, and
# the step tables and the worst-peak bound a start computes.
#
#   bench/fidelity/callgrind.sh [BUILD_DIR [OUTPUT [CLOCK [RATE...]]]]
#       defaults: build, 0 (beep speaker; 1 the printer port), 2.4576,
#       8000 11025 22050 32000 44100 48000 96000 192000 44101
#
# The synthesis of the line itself: SNRL_SPEAKER is off unless the
# environment sets it (the machine's speaker adds its filter a sample, the
# same at every rate's output stage).
set -eu
build=${1:-build}
output=${2:-0}
clock=${3:-2.4576}
shift $(($# < 3 ? $# : 3))
rates=${*:-8000 11025 22050 32000 44100 48000 96000 192000 44101}
snrl=$(cd "$build" && pwd)/snrl
[ -x "$snrl" ] || { echo "error: $snrl is not built (cmake --build $build)" >&2; exit 1; }
for tool in valgrind callgrind_annotate sox od; do
  command -v "$tool" >/dev/null || { echo "error: $tool is not installed" >&2; exit 1; }
done
case $clock in
  2.4576) clock_hz=2457600 period=56 ;;
  1.9968) clock_hz=1996800 period=45 ;;
  *) echo "error: CLOCK is 2.4576 or 1.9968, not $clock" >&2; exit 1 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
# No dither (-D), so that the wave and the counts are the same at every run.
sox -D -r 44100 -n -t u8 -c 1 "$work/BIG.DAT" synth 1048560s sine 440 vol 0.8
samples=1048560
# A beeper step at each edge, two a sample; a DAC step at each change of the
# latch, which starts at 0x80.
if [ "$output" = 0 ]; then
  steps=$((2 * samples))
else
  steps=$(od -An -v -tu1 "$work/BIG.DAT" | awk '{ for (i = 1; i <= NF; ++i) { if ($i != last) ++n; last = $i } }
    BEGIN { last = 128 } END { print n }')
fi

printf '%s, -f44.1 -o%s, %s MHz: %d samples, %d steps\n' "largest wave" "$output" "$clock" "$samples" "$steps"
printf '%8s %8s %12s %8s %10s %12s %8s\n' rate phases whole "a sample" "step path" "output stage" tables
for rate in $rates; do
  (cd "$work" && SNRL_AUDIO="$work/out.wav" SNRL_RATE=$rate SNRL_CLOCK=$clock SNRL_PROGRESS=off \
    SNRL_SPEAKER=${SNRL_SPEAKER:-off} \
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$snrl" -f44.1 -o"$output" BIG.DAT \
    >/dev/null 2>"$work/log") || { cat "$work/log" >&2; exit 1; }
  callgrind_annotate --inclusive=yes "$work/cg.out" 2>/dev/null |
    awk -v rate="$rate" -v clock_hz="$clock_hz" -v period="$period" -v samples="$samples" -v steps="$steps" '
      function gcd(a, b) { while (b) { t = b; b = a % b; a = t }; return a }
      /PROGRAM TOTALS/ { gsub(",", "", $1); whole = $1 }
      /Synth::Steps::apply/ { gsub(",", "", $1); path += $1 }
      /\?\?\?:Synth::emit/ { gsub(",", "", $1); emit += $1 }
      /\?\?\?:step_table\(int\)|\?\?\?:step_worst_peak/ { gsub(",", "", $1); tables += $1 }
      END {
        out = samples * period * rate / clock_hz
        printf "%8d %8d %11.1fM %8.1f %10.1f %12.1f %7.1fM\n", rate, clock_hz / gcd(clock_hz, rate),
          whole / 1e6, whole / samples, path / steps, emit / out, tables / 1e6
      }'
done
