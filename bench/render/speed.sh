#!/usr/bin/env bash
# Rendering speed of the whole program beside sox, in one run: the largest
# wave (1,048,560 samples of a 440 Hz tone, 8-bit) played at 44.1 kHz on the
# beep speaker into a 48 kHz 16-bit .wav in a tmpfs folder (/dev/shm), so
# that the disk is not what is measured, against
#   sox -t u8 -r 44100 -c 1 BIG.DAT -r 48000 -b 16 OUT.wav
# and the same playback with SNRL_AUDIO=none (the machine alone). The runs
# are interleaved, each pass in another order; each command is timed by
# snrl_bench_time (wall, and user + system CPU from wait4). Prints the
# medians, the real-time factor by wall, and CPU as a fraction of sox's.
#
# Then, on the disk of BUILD_DIR: the same render to a new file in a folder
# there against the render to /dev/shm, and the cost of an fsync of a file
# of the render's size there (dd conv=fsync against dd, the rendered file
# copied to new names).
#
# Usage: bench/render/speed.sh [BUILD_DIR]     (default: build; RUNS=11)
set -eu
build=${1:-build}
runs=${RUNS:-11}
build=$(cd "$build" && pwd)
snrl=$build/snrl
timer=$build/snrl_bench_time
for f in "$snrl" "$timer"; do
  [ -x "$f" ] || { echo "error: $f is not built (configure with -DSNRL_BENCH=ON)" >&2; exit 1; }
done
command -v sox >/dev/null || { echo "error: sox is not installed" >&2; exit 1; }

work=$(mktemp -d /dev/shm/snrl-speed-XXXXXX)
disk=$(mktemp -d "$build/snrl-speed-XXXXXX")
trap 'rm -rf "$work" "$disk"' EXIT
trap 'exit 130' INT TERM

# 1,048,560 samples of a 440 Hz tone, as 8-bit offset binary.
sox -r 44100 -n -t u8 -c 1 "$work/BIG.DAT" synth 1048560s sine 440 vol 0.8
wave_s=$(awk 'BEGIN { printf "%.3f", 1048560 / 44100 }')

# The player upper-cases its wave name, so it runs beside the wave.
cd "$work"
case_sox() { "$timer" sox -t u8 -r 44100 -c 1 BIG.DAT -r 48000 -b 16 "$work/sox.wav"; }
case_wav() { SNRL_AUDIO=$work/snrl.wav SNRL_RATE=48000 "$timer" "$snrl" -f44.1 BIG.DAT; }
case_none() { SNRL_AUDIO=none "$timer" "$snrl" -f44.1 BIG.DAT; }
case_disk() { SNRL_AUDIO=$disk/snrl-$1.wav SNRL_RATE=48000 "$timer" "$snrl" -f44.1 BIG.DAT; }
case_sync() { "$timer" dd if="$work/snrl.wav" of="$disk/sync-$1" bs=1M conv=fsync status=none; }
case_nosync() { "$timer" dd if="$work/snrl.wav" of="$disk/nosync-$1" bs=1M status=none; }

# Each case's "WALL_US CPU_US" lines gather in $work/NAME.
run() {
  name=$1
  shift
  "case_$name" "$@" >>"$work/$name" || { echo "error: the $name run failed" >&2; exit 1; }
}

# One run of each first, not counted: the page cache, the libraries.
for c in sox wav none; do "case_$c" >/dev/null; done

cases=(sox wav none disk)
i=0
while [ "$i" -lt "$runs" ]; do
  for k in 0 1 2 3; do
    c=${cases[$(((i + k) % 4))]}
    run "$c" "$i"
  done
  run sync "$i"
  run nosync "$i"
  i=$((i + 1))
done

# median NAME FIELD: the median of that field (1 wall, 2 CPU), in ms.
median() {
  awk -v f="$2" '{ print $f }' "$work/$1" | sort -n |
    awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f", m / 1000 }'
}

for c in sox wav none disk sync nosync; do
  eval "wall_$c=$(median "$c" 1) cpu_$c=$(median "$c" 2)"
done

echo "wave: 1,048,560 samples at 44.1 kHz = $wave_s s, to a 48 kHz 16-bit .wav in /dev/shm"
echo "medians of $runs interleaved runs; CPU is user + system of the whole process"
printf '%-28s %9s %9s %11s %10s\n' "" "wall ms" "CPU ms" "real time" "CPU / sox"
row() {
  awk -v n="$1" -v w="$2" -v c="$3" -v s="$cpu_sox" -v t="$wave_s" -v note="$4" \
    'BEGIN { printf "%-28s %9.2f %9.2f %10.0fx %10.2f%s\n", n, w, c, t * 1000 / w, c / s, note == "" ? "" : "  " note }'
}
row "sox" "$wall_sox" "$cpu_sox" ""
row "snrl -f44.1" "$wall_wav" "$cpu_wav" "(targets: 600x by wall, 0.60 of sox's CPU)"
row "snrl -f44.1, SNRL_AUDIO=none" "$wall_none" "$cpu_none" "(target: 1,200x by wall)"
awk -v t="$wave_s" -v w="$wall_wav" -v c="$cpu_wav" -v s="$cpu_sox" -v n="$wall_none" 'BEGIN {
  ok = t * 1000 / w >= 600 && c / s <= 0.6 && t * 1000 / n >= 1200
  print ok ? "targets: all met" : "targets: NOT all met" }'

fs=$(findmnt -n -o FSTYPE,SOURCE -T "$disk" 2>/dev/null | awk '{ print $1 " on " $2 }')
[ -n "$fs" ] || fs=$(stat -f -c %T "$disk")
echo
echo "on the disk of $build ($fs), medians of $runs, in the same runs:"
awk -v d="$wall_disk" -v m="$wall_wav" 'BEGIN {
  printf "  the render to a new file there: %.2f ms wall, %+.2f ms against /dev/shm\n", d, d - m }'
size=$(wc -c <"$work/snrl.wav")
awk -v s="$wall_sync" -v n="$wall_nosync" -v b="$size" 'BEGIN {
  printf "  fsync of a %.2f MB file there (the render'"'"'s): %.2f ms (dd conv=fsync %.2f ms, dd %.2f ms)\n", b / 1e6, s - n, s, n }'
