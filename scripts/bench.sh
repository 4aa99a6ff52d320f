#!/bin/sh
# The performance tables: LINSOL against the plain loops and OpenBLAS dgesv (scripts/bench-linsol.sh),
# and the peak of one core for LINSOL's product tile against the same tile with fused
# operations; then whole runs of the program on its two large workloads - the built-in problem
# at N = 5000 and the heat chain of the examples at R = N = 100 (NT = 10,200) - with the wall time, the
# time of each stage and the peak resident memory; and the cost of writing every record of the
# report through to the file as it is written, against the same run writing its report through
# a buffer of 1024 bytes; and the cost of the error estimate (--estimate), against the same run
# without it. Each whole run is repeated (interleaved with the other two) and the medians are
# shown. Last, many runs at once (scripts/bench-concurrency.sh). Needs Google Benchmark and
# OpenBLAS (Debian: libbenchmark-dev, libopenblas-dev).
#
# Usage: scripts/bench.sh [--whole-runs] [LINSOL benchmark flags]
#   --whole-runs  only the whole runs, the report writing and the runs at once, without the
#                 LINSOL and tile tables
# Environment: QIRO_BENCH_BUILD (build directory, default build-bench), OMP_NUM_THREADS,
#   QIRO_BENCH_REPETITIONS (runs of each workload each way, default 5).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QIRO_BENCH_BUILD:-$root/build-bench}
repetitions=${QIRO_BENCH_REPETITIONS:-5}
cmake -S "$root" -B "$build" -DQIRO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j8 --target linsol_bench peak_bench whole_run_builtin whole_run_heat_chain \
  qiro >/dev/null

if [ "$1" = --whole-runs ]; then
  shift
else
  QIRO_BENCH_BUILD=$build "$root/scripts/bench-linsol.sh" "$@"
  echo
  echo "One core, the product tile on operands in the first-level cache"
  "$build/bench/peak_bench" --benchmark_format=csv 2>/dev/null | awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); column[$i] = i }; next }
    /tile/ {
      name = $1; gsub(/"|\/min_time:0.500/, "", name)
      rate[++n] = $column["GFLOP/s"]
      printf "| %-38s | %6.1f GFLOP/s |\n", name, rate[n]
    }
    END { if (n == 2) printf "separate / fused: %.2f\n", rate[1] / rate[2] }'
  echo
fi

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

echo "Whole runs (threads: ${OMP_NUM_THREADS:-all}; medians of $repetitions runs)"
{
  for workload in builtin heat_chain; do
    if [ $workload = builtin ]; then name="built-in N=5000"; input=$builtin_input
    else name="heat chain R=N=100"; input=$heat_chain_input; fi
    "$build/bench/whole_run_$workload" "$name" "$input" --benchmark_format=csv \
      --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
      --benchmark_report_aggregates_only=true
  done
} 2>/dev/null | awk -F, '
  /^name,/ { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); column[$i] = i }; next }
  /manual_time_median/ {
    name = $1; gsub(/"|\/iterations:1\/manual_time_median/, "", name)
    buffered = sub(/ buffered$/, "", name)
    estimated = sub(/ --estimate$/, "", name)
    if (!(name in seen)) { seen[name] = 1; order[++n] = name }
    if (buffered) { buffered_report[name] = $column["report_s"]; buffered_wall[name] = $column["real_time"]; next }
    if (estimated) { estimate_s[name] = $column["estimate_s"]; estimated_wall[name] = $column["real_time"]; next }
    report[name] = $column["report_s"]; wall[name] = $column["real_time"]
    rows[name] = sprintf("| %-20s | %6d | %7.2f | %8.2f | %6.2f | %8.3f | %6.3f | %9.2f | %8.0f |",
      name, $column["NT"], $column["real_time"],
      $column["tables_s"] + $column["integration_s"] + $column["assembly_s"], $column["solve_s"],
      $column["recovery_s"], $column["report_s"], $column["run_over_solve"], $column["peak_MiB"])
  }
  END {
    print "| workload             |     NT |  wall s | assembly |  solve | recovery | report | run/solve | peak MiB |"
    print "|----------------------|--------|---------|----------|--------|----------|--------|-----------|----------|"
    for (i = 1; i <= n; i++) print rows[order[i]]
    print ""
    print "Report writing: every record written through to the file, against a buffer of 1024 bytes"
    print "| workload             | report s, through | report s, buffered | difference s | wall s, through | wall s, buffered |"
    print "|----------------------|-------------------|--------------------|--------------|-----------------|------------------|"
    for (i = 1; i <= n; i++) {
      name = order[i]
      printf "| %-20s | %17.4f | %18.4f | %12.4f | %15.2f | %16.2f |\n", name, report[name],
        buffered_report[name], report[name] - buffered_report[name], wall[name], buffered_wall[name]
    }
    print ""
    print "Error estimate: the run with --estimate (coarser solves on N/2 and N/4) against the run without it,"
    print "as the two medians and within the run with --estimate (its wall time over the same less the coarser solves)"
    print "| workload             | wall s | wall s, --estimate | coarser solves s | with / without | within the run |"
    print "|----------------------|--------|--------------------|------------------|----------------|----------------|"
    for (i = 1; i <= n; i++) {
      name = order[i]
      printf "| %-20s | %6.2f | %18.2f | %16.2f | %14.2f | %14.2f |\n", name, wall[name],
        estimated_wall[name], estimate_s[name], estimated_wall[name] / wall[name],
        estimated_wall[name] / (estimated_wall[name] - estimate_s[name])
    }
  }'

echo
echo "Many runs at once"
QIRO_BENCH_BUILD=$build "$root/scripts/bench-concurrency.sh"
