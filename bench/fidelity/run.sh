#!/usr/bin/env bash
# Fidelity figures of the sound: first the synthesis driven directly with the
# edges the machine makes for the test wave, then the same wave played end to
# end by the real binary into WAV files, each file analysed the same way.
#
#   bench/fidelity/run.sh [BUILD_DIR]      (default: build)
#
# A playback that fails is reported on its line and the script exits 1.
set -u
build=${1:-build}
fidelity=$build/snrl_fidelity
snrl=$(cd "$build" 2>/dev/null && pwd)/snrl
for f in "$fidelity" "$snrl"; do
  if [ ! -x "$f" ]; then
    echo "error: $f is not built (cmake --build $build)" >&2
    exit 1
  fi
done

echo "== direct (Synth driven with the machine's edges), 48 kHz"
"$fidelity" direct || exit 1
echo
echo "== direct, 44.1 kHz (interpolated phases)"
"$fidelity" direct --rate 44100 | grep -E 'phases|alias|summary' || exit 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$fidelity" write-sine "$work/SINE.DAT" || exit 1

echo
echo "== the analyser on the direct renders written as WAV (checks the file path)"
"$fidelity" direct --write "$work" >/dev/null || exit 1
for clock in 2.4576 1.9968; do
  case $clock in 2.4576) period=56 ;; 1.9968) period=45 ;; esac
  for line in beeper dac; do
    "$fidelity" analyse "$work/direct_${clock}_$line.wav" "$clock" "$period" || exit 1
  done
done

echo
echo "== end to end: SNRL_AUDIO=out.wav snrl -f44.1 -o0|-o1 SINE.DAT, 48 kHz"
status=0
for clock in 2.4576 1.9968; do
  case $clock in 2.4576) period=56 ;; 1.9968) period=45 ;; esac
  for output in 0 1; do
    wav=$work/sine_${clock}_o$output.wav
    if (cd "$work" && SNRL_AUDIO=$wav SNRL_CLOCK=$clock SNRL_RATE=48000 "$snrl" -f44.1 -o$output SINE.DAT >/dev/null); then
      printf -- '-o%s ' "$output"
      "$fidelity" analyse "$wav" "$clock" "$period" || status=1
    else
      echo "-o$output at $clock MHz: the player failed (status $?)"
      status=1
    fi
  done
done
exit $status
