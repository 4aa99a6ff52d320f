#!/bin/sh
# Builds the LINSOL benchmark and runs it: LINSOL against the plain reference loops and the
# threaded OpenBLAS's dgesv (linked by its path, its thread count printed) at NT = 1000, 2000,
# 4000 and 10200, on one thread and on all threads, dgesv also on half of them (LINSOL on all
# is set against dgesv's best of half and all), ending with one table. The reference solution of each size is computed once (minutes at 10200) and
# kept in the build directory.
#
# Usage: scripts/bench-linsol.sh [--sizes=1000,2000,4000,10200] [Google Benchmark flags]
# Environment: QIRO_BENCH_BUILD (build directory, default build-bench), OMP_NUM_THREADS.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QIRO_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -DQIRO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j8 --target linsol_bench >/dev/null
exec "$build/bench/linsol_bench" "$@"
