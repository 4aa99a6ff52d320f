#!/bin/sh
# The cost of posing a problem from a problem file: qiro-expr's PROBDEF, which reads
# QIRO-PROBLEM.DAT and evaluates its formulas at the nodes, timed alone (bench/problem_file_bench)
# against the whole run of qiro-expr, on the two large workloads written as problem files - the
# built-in problem at N = 5000 and the heat chain at R = N = 100 - and on the sample. Needs
# Google Benchmark, GiNaC and muParser (Debian: libbenchmark-dev libginac-dev libmuparser-dev).
#
# Usage: scripts/bench-problem-files.sh
# Environment: QIRO_BENCH_BUILD (build directory, default build-bench), QIRO_BENCH_REPETITIONS
# (runs per measurement, default 5; medians are shown), OMP_NUM_THREADS.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QIRO_BENCH_BUILD:-$root/build-bench}
repetitions=${QIRO_BENCH_REPETITIONS:-5}
cmake -S "$root" -B "$build" -DQIRO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j8 --target problem_file_bench qiro-expr >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The median wall time, in seconds, of the runs of qiro-expr in the work directory.
whole_run() {
  for _ in $(seq "$repetitions"); do
    start=$(date +%s.%N)
    (cd "$work" && "$build/qiro-expr" </dev/null >/dev/null)
    echo "$start $(date +%s.%N)"
  done | awk '{ print $2 - $1 }' | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

# One row: NAME, the problem file, the input.
row() {
  cp "$2" "$work/QIRO-PROBLEM.DAT"
  printf '%s\n' "$3" >"$work/QIRO-INPUT.DAT"
  posing=$(cd "$work" && "$build/bench/problem_file_bench" "$1" "$3" --benchmark_format=csv \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true 2>/dev/null |
    awk -F, '/_median"?,/ { print $3 / 1000 }')
  run=$(whole_run)
  echo "$1|$posing|$run" |
    awk -F'|' '{ printf "| %-20s | %9.4f | %9.3f | %8.2f %% |\n", $1, $2, $3, 100 * $2 / $3 }'
}

builtin_input='R T MPT MDL N A B
2 4 2 2 5000 0 1
orders
2 2
aux
0 0'
heat_chain_input='R T MPT MDL N A B
100 100 1 2 100 0.0 1.0
orders
100*1
kappa
1 99*0'

echo "Posing from a problem file (qiro-expr; threads: ${OMP_NUM_THREADS:-all}; medians of $repetitions runs)"
echo "| workload             | posing s  | run s     | share      |"
echo "|----------------------|-----------|-----------|------------|"
row "built-in N=5000" "$root/src/problem_file/QIRO-PROBLEM.DAT" "$builtin_input"
row "heat chain R=N=100" "$root/examples/heat_chain/QIRO-PROBLEM.DAT" "$heat_chain_input"
row "sample" "$root/src/problem_file/QIRO-PROBLEM.DAT" "$(cat "$root/sample/QIRO-INPUT.DAT")"
