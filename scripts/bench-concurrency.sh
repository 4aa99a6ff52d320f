#!/bin/sh
# Many runs at once: eight runs of the built-in problem at N = 2000 (NT = 4006) started
# together, each in a directory of its own, against one run alone; with no thread settings,
# and with OMP_NUM_THREADS=1 and 2. Prints the wall time of each (median of the repeats) and
# the ratio of the default to the best fixed setting, as a markdown table.
#
# Usage: scripts/bench-concurrency.sh [repeats (default 3)] [runs at once (default 8)]
# Environment: QIRO_BENCH_BUILD (build directory, default build-bench).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QIRO_BENCH_BUILD:-$root/build-bench}
repeats=${1:-3}
runs=${2:-8}
cmake -S "$root" -B "$build" -DQIRO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j8 --target qiro >/dev/null
qiro=$build/qiro

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for r in $(seq "$runs"); do
  mkdir "$work/run$r"
  printf 'R T MPT MDL N A B\n2 4 2 2 2000 0 1\norders\n2 2\naux\n0 0\n' >"$work/run$r/QIRO-INPUT.DAT"
done

now() { date +%s.%N; }

# Seconds for COUNT runs started together with the thread setting SETTING ("" for none).
timed_runs() {
  count=$1
  setting=$2
  start=$(now)
  for r in $(seq "$count"); do
    (cd "$work/run$r" && env ${setting:+"$setting"} "$qiro" </dev/null >/dev/null) &
  done
  wait
  end=$(now)
  awk -v start="$start" -v end="$end" 'BEGIN { print end - start }' 
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

echo "Load before: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min); $(nproc) processors"
echo
printf '| %-17s | %7s | %14s | %26s |\n' setting "1 run s" "$runs at once s" "$runs at once / best fixed"
echo "|-------------------|---------|----------------|----------------------------|"
for setting in "" OMP_NUM_THREADS=1 OMP_NUM_THREADS=2; do
  : >"$work/alone" && : >"$work/together"
  for _ in $(seq "$repeats"); do
    timed_runs 1 "$setting" >>"$work/alone"
    timed_runs "$runs" "$setting" >>"$work/together"
  done
  echo "${setting:-default} $(median <"$work/alone") $(median <"$work/together")"
done | awk '
  { name[NR] = $1; alone[NR] = $2; together[NR] = $3
    if (NR > 1 && (best == "" || $3 < best)) best = $3 }
  END {
    for (i = 1; i <= NR; i++) {
      printf "| %-17s | %7.2f | %14.2f | %26.2f |\n", name[i], alone[i], together[i], together[i] / best
    }
  }'
echo
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
