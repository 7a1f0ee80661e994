#!/usr/bin/env bash
# The carrier against the speech: one espeak-ng sentence, made into a wave
# at each sampling frequency, played on the beep speaker and rendered at
# 48 kHz through the machine's speaker (SNRL_SPEAKER=on) and as the line
# itself (off). For each, the energy within 1 kHz of the sampling frequency
# the machine plays (2457600 / period: the PWM carrier) against the energy
# from 100 to 3400 Hz (carrier.py).
#
# Usage: bench/fidelity/carrier_table.sh [BUILD_DIR]     (default: build)
# Needs espeak-ng, sox and Python 3 with numpy.
set -eu
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/snrl-carrier.XXXXXX")
trap 'rm -rf "$work"' EXIT
espeak-ng -w "$work/speech.wav" "The PC-9800 plays its samples through the beep speaker or the printer port."
printf '%-8s %-10s %12s %12s\n' "-f" "carrier" "speaker on" "off"
# -f and the period the player programs for it at 2.4576 MHz.
for row in "22.05 111" "11.025 223" "8 307"; do
  read -r f period <<<"$row"
  hz=$(awk -v p="$period" 'BEGIN { printf "%.1f", 2457600 / p }')
  sox "$work/speech.wav" -r "$(awk -v f="$f" 'BEGIN { print f * 1000 }')" -c 1 -b 8 -e unsigned-integer -t raw "$work/SPEECH.DAT"
  line=()
  for speaker in on off; do
    (cd "$work" && SNRL_SPEAKER=$speaker SNRL_AUDIO="$work/$speaker.wav" SNRL_RATE=48000 "$build/snrl" "-f$f" speech >/dev/null)
    line+=("$(/usr/bin/python3 "$here/carrier.py" "$work/$speaker.wav" "$hz") dB")
  done
  printf '%-8s %-10s %12s %12s\n' "$f" "$hz Hz" "${line[0]}" "${line[1]}"
done
