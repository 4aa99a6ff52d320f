#!/bin/sh
# Many runs at once: eight runs of the built-in problem at N = 2000 (NT = 4006) started
# together, each in a directory of its own, against one run alone; with no thread settings,
# and with OMP_NUM_THREADS=1 and 2. Prints the wall time of each (median of the repeats) and
# the ratio of each setting to the best fixed setting, as a markdown table. Builds of qiro named
# after the two numbers run in the same repeats, one after another within each (a build before
# a change beside the one after it), each set against its own best fixed setting.
#
# Usage: scripts/bench-concurrency.sh [repeats (default 3)] [runs at once (default 8)] [PROGRAM...]
# Environment: QIRO_BENCH_BUILD (build directory, default build-bench).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QIRO_BENCH_BUILD:-$root/build-bench}
repeats=${1:-3}
runs=${2:-8}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
if [ $# -eq 0 ]; then
  cmake -S "$root" -B "$build" -DQIRO_BUILD_BENCHMARKS=ON >/dev/null
  cmake --build "$build" -j8 --target qiro >/dev/null
  set -- "$build/qiro"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for r in $(seq "$runs"); do
  mkdir "$work/run$r"
  printf 'R T MPT MDL N A B\n2 4 2 2 2000 0 1\norders\n2 2\naux\n0 0\n' >"$work/run$r/QIRO-INPUT.DAT"
done

now() { date +%s.%N; }

# Seconds for COUNT runs of PROGRAM started together with the thread setting SETTING ("" for
# none): timed_runs PROGRAM COUNT SETTING.
timed_runs() {
  run_program=$1
  run_count=$2
  run_setting=$3
  start=$(now)
  for r in $(seq "$run_count"); do
    (cd "$work/run$r" && env ${run_setting:+"$run_setting"} "$run_program" </dev/null >/dev/null) &
  done
  wait
  end=$(now)
  awk -v start="$start" -v end="$end" 'BEGIN { print end - start }'
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min); $(nproc) processors"
echo
settings="default OMP_NUM_THREADS=1 OMP_NUM_THREADS=2"
for _ in $(seq "$repeats"); do
  p=0
  for program in "$@"; do
    p=$((p + 1))
    for setting in $settings; do
      [ "$setting" = default ] && value="" || value=$setting
      timed_runs "$program" 1 "$value" >>"$work/alone.$p.$setting"
      timed_runs "$program" "$runs" "$value" >>"$work/together.$p.$setting"
    done
  done
done
if [ $# -gt 1 ]; then
  printf '| %-24s ' program
  printf '%s' "|--------------------------" >"$work/rule"
else
  : >"$work/rule"
fi
printf '| %-17s | %7s | %14s | %26s |\n' setting "1 run s" "$runs at once s" "$runs at once / best fixed"
printf '%s|-------------------|---------|----------------|----------------------------|\n' "$(cat "$work/rule")"
p=0
for program in "$@"; do
  p=$((p + 1))
  name=$program
  [ ${#name} -gt 24 ] && name="...$(printf '%s' "$name" | tail -c 21)"
  for setting in $settings; do
    echo "$setting $(median <"$work/alone.$p.$setting") $(median <"$work/together.$p.$setting")"
  done | awk -v name="$name" -v several=$(($# > 1)) '
    { setting[NR] = $1; alone[NR] = $2; together[NR] = $3
      if (NR > 1 && (best == "" || $3 < best)) best = $3 }
    END {
      for (i = 1; i <= NR; i++) {
        if (several) printf "| %-24s ", name
        printf "| %-17s | %7.2f | %14.2f | %26.2f |\n", setting[i], alone[i], together[i], together[i] / best
      }
    }'
done
echo
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
