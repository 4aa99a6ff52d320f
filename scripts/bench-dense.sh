#!/bin/sh
# The dense path at middle sizes: the built-in problem of the sample input at N = 1000, 2000 and
# 5000 (NT = 2006, 4006, 10,006). First the stages of whole runs in the process of the benchmark
# (bench/whole_run_bench: medians of the repeats), with the work beside the solve as a share of
# the solve; then the whole runs as processes, from the start of the program to its exit,
# against the threaded OpenBLAS's dgesv of the same order on half and on all processors,
# interleaved in one run (bench/dense_run_bench), with the ratio dgesv / whole run. dgesv works
# in storage brought in beforehand, and each whole run finds as much free memory at hand as it
# takes (the benchmark brings it in and gives it back first). Other builds of qiro named on the
# command line run in the same interleaved repeats (a build before a change beside the one after
# it).
#
# Usage: scripts/bench-dense.sh [--sizes=1000,2000,5000] [--repeats=15] [PROGRAM...]
# Environment: QIRO_BENCH_BUILD (build directory, default build-bench).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QIRO_BENCH_BUILD:-$root/build-bench}
sizes=1000,2000,5000
repeats=15
while [ $# -gt 0 ]; do
  case $1 in
    --sizes=*) sizes=${1#--sizes=} ;;
    --repeats=*) repeats=${1#--repeats=} ;;
    *) break ;;
  esac
  shift
done
cmake -S "$root" -B "$build" -DQIRO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j4 --target whole_run_builtin dense_run_bench qiro >/dev/null

echo "Stages of whole runs in the benchmark's process (medians of $repeats; threads: ${OMP_NUM_THREADS:-all})"
echo "Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min); $(nproc) processors"
for n in $(echo "$sizes" | tr , ' '); do
  input="R T MPT MDL N A B
2 4 2 2 $n 0.0 1.0
orders of the unknown functions
2 2
auxiliary integers
0 0"
  "$build/bench/whole_run_builtin" "n$n" "$input" --benchmark_filter="^n$n/" \
    --benchmark_format=csv --benchmark_repetitions="$repeats" \
    --benchmark_report_aggregates_only=true 2>/dev/null
done | awk -F, '
  /^name,/ { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); column[$i] = i }; next }
  /manual_time_median/ {
    name = $1; gsub(/"|\/iterations:1\/manual_time_median/, "", name); n = substr(name, 2)
    wall = $column["real_time"]; solve = $column["solve_s"]
    staged = $column["tables_s"] + $column["integration_s"] + $column["assembly_s"] + solve + \
             $column["recovery_s"] + $column["report_s"]
    rows[++count] = sprintf("| %5d | %6d | %8.1f | %7.1f | %7.1f | %8.1f | %8.1f | %8.1f | %6.1f | %6.1f | %6.2f |",
      n, $column["NT"], 1000 * wall, 1000 * $column["tables_s"], 1000 * $column["integration_s"],
      1000 * $column["assembly_s"], 1000 * solve, 1000 * $column["recovery_s"],
      1000 * $column["report_s"], 1000 * (wall - staged), (wall - solve) / solve)
  }
  END {
    print ""
    print "milliseconds; run: BVPSOL from its call to its return; tables: the tables of the solve and the pages of C1;"
    print "AINT: INTMAT with its pattern, and XPOW; assembly: PROBDEF and the rows of C1 with the powers of AINT;"
    print "solve: the norm, LINSOL and the condition estimate; rest: the tables released, the header, the outputs;"
    print "beside: (run - solve) / solve"
    print ""
    print "|     N |     NT |      run |  tables |    AINT | assembly |    solve | recovery | report |   rest | beside |"
    print "|-------|--------|----------|---------|---------|----------|----------|----------|--------|--------|--------|"
    for (i = 1; i <= count; i++) print rows[i]
  }'
echo
"$build/bench/dense_run_bench" --sizes="$sizes" --repeats="$repeats" "$build/qiro" "$@"
