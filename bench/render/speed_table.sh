#!/usr/bin/env bash
# The speed table of bench/render/README.md in one run:
#
#   - for each job on the largest wave (1,048,560 samples of a 440 Hz tone,
#     8-bit, -f44.1; the beep with SNRL_SPEAKER on, the default, and off):
#     the instructions of the whole process a wave sample
#     (callgrind, from the dynamic loader to the exit; they repeat exactly)
#     and the CPU time beside sox's,
#       sox -t u8 -r 44100 -c 1 BIG.DAT -r 48000 -b 16 OUT.wav,
#     as the median of the ratios of RUNS pairs (default 11), each pair
#     run one after the other in alternating order, in a tmpfs folder
#     (/dev/shm) so that the disk is not what is measured;
#   - the beep to .wav at each usual rate (8,000 to 192,000 Hz), with the
#     speaker off and on: CPU time against the same render at 48 kHz, the
#     median of the ratios of RUNS pairs, each pair in alternating order;
#   - real-time playback of a 10 s wave through SDL's dummy driver
#     (SDL_AUDIODRIVER=dummy, which takes audio at the device's pace): CPU
#     time as a share of one core and voluntary context switches (wake-ups)
#     a second, every thread's, medians of RT_RUNS runs (default 3);
#   - the start: a 1-byte wave to a .wav file against sox on the same
#     job, the median of the ratios of STARTS pairs (default 21).
#
# CPU time is user + system of every thread from wait4 (snrl_bench_time);
# on a shared VM only CPU beside a peer in the same minutes means anything.
#
# Usage: bench/render/speed_table.sh [BUILD_DIR]     (default: build)
set -eu
build=$(cd "${1:-build}" && pwd)
runs=${RUNS:-11}
rt_runs=${RT_RUNS:-3}
starts=${STARTS:-21}
snrl=$build/snrl
timer=$build/snrl_bench_time
for f in "$snrl" "$timer"; do
  [ -x "$f" ] || { echo "error: $f is not built (configure with -DSNRL_BENCH=ON)" >&2; exit 1; }
done
for tool in sox valgrind; do
  command -v "$tool" >/dev/null || { echo "error: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d /dev/shm/snrl-table-XXXXXX)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

samples=1048560
sox -r 44100 -n -t u8 -c 1 "$work/BIG.DAT" synth ${samples}s sine 440 vol 0.8
sox -r 44100 -n -t u8 -c 1 "$work/TEN.DAT" synth 441000s sine 440 vol 0.8
printf '\x80' >"$work/ONE.DAT"
# The player upper-cases its wave name, so it runs beside the wave.
cd "$work"

# The jobs, one a line: name, settings (assignments for env; OUT is the
# render's file), output option, the targets of instructions a sample and
# of CPU against sox ("-" for none), and the title.
job_table='none-beep|SNRL_AUDIO=none|-o0|90|-|no sound (SNRL_AUDIO=none), beep
none-printer|SNRL_AUDIO=none|-o1|55|-|no sound, printer (-o1)
wav48-beep|SNRL_AUDIO=OUT SNRL_RATE=48000|-o0|215|0.55|beep to .wav at 48 kHz, speaker on
wav48-line|SNRL_AUDIO=OUT SNRL_RATE=48000 SNRL_SPEAKER=off|-o0|180|0.45|beep to .wav at 48 kHz, speaker off
wav44-beep|SNRL_AUDIO=OUT SNRL_RATE=44100|-o0|-|-|beep to .wav at 44100, speaker on
wav44-line|SNRL_AUDIO=OUT SNRL_RATE=44100 SNRL_SPEAKER=off|-o0|210|0.55|beep to .wav at 44100, speaker off
wav44-printer|SNRL_AUDIO=OUT SNRL_RATE=44100|-o1|-|-|printer to .wav at 44100'
declare -A job_env job_option job_targets job_title
jobs=()
while IFS='|' read -r name settings option target_i target_c title; do
  jobs+=("$name")
  job_env[$name]=${settings//OUT/$work/out.wav}
  job_option[$name]=$option
  job_targets[$name]="$target_i $target_c"
  job_title[$name]=$title
done <<<"$job_table"

# instructions JOB: callgrind's count of the whole process, a wave sample.
instructions() {
  # shellcheck disable=SC2046
  env ${job_env[$1]} valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
    "$snrl" -f44.1 "${job_option[$1]}" BIG.DAT >/dev/null 2>"$work/cg.log" ||
    { cat "$work/cg.log" >&2; exit 1; }
  sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$work/cg.out" | awk -v n="$samples" '{ printf "%.1f", $1 / n }'
}

# cpu COMMAND...: the CPU time of one run, in microseconds.
cpu() { "$timer" "$@" | awk '{ print $2 }'; }
sox_big() { cpu sox -t u8 -r 44100 -c 1 BIG.DAT -r 48000 -b 16 "$work/sox.wav"; }
# shellcheck disable=SC2046
snrl_big() { env ${job_env[$1]} "$timer" "$snrl" -f44.1 "${job_option[$1]}" BIG.DAT | awk '{ print $2 }'; }

# median: of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# ratio JOB: the median of RUNS pairs' ratios of the job's CPU to sox's.
ratio() {
  local i a b
  sox_big >/dev/null
  snrl_big "$1" >/dev/null
  for ((i = 0; i < runs; i++)); do
    if ((i % 2)); then
      a=$(sox_big)
      b=$(snrl_big "$1")
    else
      b=$(snrl_big "$1")
      a=$(sox_big)
    fi
    awk -v a="$a" -v b="$b" 'BEGIN { print b / a }'
  done | median
}

echo "largest wave: $samples samples at -f44.1 (a 440 Hz tone), the whole process"
printf '%-36s %14s %8s %11s %8s\n' "job" "instr./sample" "target" "CPU / sox" "target"
for job in "${jobs[@]}"; do
  read -r target_i target_c <<<"${job_targets[$job]}"
  printf '%-36s %14s %8s %11.2f %8s\n' "${job_title[$job]}" "$(instructions "$job")" "$target_i" \
    "$(ratio "$job")" "$target_c"
done
echo "(CPU / sox: medians of $runs pairs against sox -t u8 -r 44100 -c 1 BIG.DAT -r 48000 -b 16 OUT.wav)"

# The rates: the beep to .wav at each, against 48 kHz.
# rate_cpu RATE SPEAKER: the beep render at SNRL_RATE=RATE with
# SNRL_SPEAKER=SPEAKER, its CPU time.
rate_cpu() { SNRL_AUDIO=$work/out.wav SNRL_RATE=$1 SNRL_SPEAKER=$2 "$timer" "$snrl" -f44.1 -o0 BIG.DAT | awk '{ print $2 }'; }
rate_ratio() {
  local i a b
  rate_cpu 48000 "$2" >/dev/null
  rate_cpu "$1" "$2" >/dev/null
  for ((i = 0; i < runs; i++)); do
    if ((i % 2)); then
      a=$(rate_cpu 48000 "$2")
      b=$(rate_cpu "$1" "$2")
    else
      b=$(rate_cpu "$1" "$2")
      a=$(rate_cpu 48000 "$2")
    fi
    awk -v a="$a" -v b="$b" 'BEGIN { print b / a }'
  done | median
}
echo
for speaker in off on; do
  row="beep to .wav, speaker $speaker, CPU against 48 kHz (target 1.25):"
  for rate in 8000 11025 22050 32000 44100 96000 192000; do
    row="$row $rate $(rate_ratio "$rate" "$speaker" | awk '{ printf "%.2f", $1 }')"
  done
  echo "$row (medians of $runs pairs)"
done

# Real time: 441,000 samples at -f44.1 on the beep speaker, to the default
# device at 48 kHz through the dummy driver.
echo
: >"$work/rt"
for ((i = 0; i < rt_runs; i++)); do
  SDL_AUDIODRIVER=dummy SNRL_AUDIO=device "$timer" "$snrl" -f44.1 TEN.DAT >>"$work/rt"
done
share=$(awk '{ print 100 * $2 / $1 }' "$work/rt" | median)
wakes=$(awk '{ print $3 * 1e6 / $1 }' "$work/rt" | median)
awk -v s="$share" -v w="$wakes" -v n="$rt_runs" 'BEGIN {
  printf "real-time playback, 10 s to the dummy device: %.2f%% of a core (target 0.5), %.0f wake-ups a second (target 50); medians of %d\n", s, w, n }'

# The start: a wave of one sample to a .wav file, the same job for sox.
sox_one() { cpu sox -t u8 -r 44100 -c 1 ONE.DAT -r 48000 -b 16 "$work/sox1.wav"; }
snrl_one() { SNRL_AUDIO=$work/one.wav "$timer" "$snrl" -f44.1 one | awk '{ print $2 }'; }
sox_one >/dev/null
snrl_one >/dev/null
: >"$work/start"
for ((i = 0; i < starts; i++)); do
  if ((i % 2)); then
    a=$(sox_one)
    b=$(snrl_one)
  else
    b=$(snrl_one)
    a=$(sox_one)
  fi
  echo "$a $b" >>"$work/start"
done
start_ratio=$(awk '{ print $2 / $1 }' "$work/start" | median)
sox_ms=$(awk '{ print $1 / 1000 }' "$work/start" | median)
snrl_ms=$(awk '{ print $2 / 1000 }' "$work/start" | median)
awk -v r="$start_ratio" -v a="$sox_ms" -v b="$snrl_ms" -v n="$starts" 'BEGIN {
  printf "start, a 1-byte wave to .wav: CPU %.2f of sox'"'"'s (target 1.0; medians of %d pairs: snrl %.2f ms, sox %.2f ms)\n", r, n, b, a }'
