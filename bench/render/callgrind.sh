#!/bin/sh
# Instructions of the whole process, from the dynamic loader to the exit,
# counted by callgrind, for the render speed.sh times: the largest wave
# (1,048,560 samples of a 440 Hz tone) at -f44.1 on the beep speaker into a
# 48 kHz .wav through the machine's speaker (SNRL_SPEAKER=on, the default)
# and as the line itself (off), and the same playback with SNRL_AUDIO=none.
# The counts repeat exactly from run to run.
#
#   bench/render/callgrind.sh [BUILD_DIR]     (default: build)
set -eu
build=${1:-build}
snrl=$(cd "$build" && pwd)/snrl
[ -x "$snrl" ] || { echo "error: $snrl is not built (cmake --build $build)" >&2; exit 1; }
for tool in valgrind sox; do
  command -v "$tool" >/dev/null || { echo "error: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
sox -r 44100 -n -t u8 -c 1 "$work/BIG.DAT" synth 1048560s sine 440 vol 0.8
samples=1048560

# count NAME AUDIO SPEAKER: runs the playback under callgrind with
# SNRL_AUDIO=AUDIO and SNRL_SPEAKER=SPEAKER.
count() {
  (cd "$work" && SNRL_AUDIO=$2 SNRL_SPEAKER=$3 SNRL_RATE=48000 valgrind --tool=callgrind \
    --callgrind-out-file="$work/cg.out" "$snrl" -f44.1 BIG.DAT >/dev/null 2>"$work/log") ||
    { cat "$work/log" >&2; exit 1; }
  total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$work/cg.out")
  awk -v name="$1" -v t="$total" -v n="$samples" \
    'BEGIN { printf "%-34s %12.0f instructions, %6.1f a sample\n", name, t, t / n }'
}

echo "snrl -f44.1 on 1,048,560 samples, whole process:"
count "to a 48 kHz .wav, speaker on" "$work/out.wav" on
count "to a 48 kHz .wav, speaker off" "$work/out.wav" off
count "SNRL_AUDIO=none" none on
