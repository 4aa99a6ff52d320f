#!/usr/bin/env python3
"""Threads on the local-rule path: where a run's time goes, stage by stage, on one thread and
on eight; Debian's sparse direct solvers on the same systems; whole runs against another build.

Usage: scripts/bench-sparse-threads.py [BENCH_BUILD] [stages] [solvers] [whole OTHER_BUILD]
                                       [--sizes N,N,...] [--repeats K]
        (default: build-bench next to this script's folder, stages and solvers; sizes
        12,1000,10000; 5 repeats)

The workload is the heat chain at R = 100 (examples/heat_chain, kappa = 1 on [0, 1], MDL 2),
at N = 12 with --order 8 (the run that meets an error of 1e-9) and at larger N with --sparse.

stages: sparse_stages_heat_chain (bench/sparse_stages_bench.cpp) times each stage of the
  program's own run on its own; the median of K runs of each size on 1 and on 8 threads
  (OMP_NUM_THREADS), the two thread counts alternating.
solvers: the system of each size, as the program assembles it, factored and solved by
  sparse_factorisation_bench (bench/sparse_factorisation_bench.cpp): UMFPACK with the program's
  settings, SuiteSparseQR and MUMPS's sequential build (METIS's order and the approximate minimum
  degree), each with the serial OpenBLAS and with
  the threaded one on 1 and on 8 threads; the median of K runs of analysis, factorisation and
  solve, the residual max|A*x - b| / max|b| of the first run, whether the solution has the
  bits of the first serial run, and whether it has the same bits in all K runs (- for one run).
whole: the whole program, qiro-example-heat_chain of BENCH_BUILD/.. (the build of the source
  beside this script, build/) against that of OTHER_BUILD, in pairs, OMP_NUM_THREADS 1 and 8
  and unset; the median of K pairs and the median of the ratios within each pair.

The machine's load average is printed at the start and at the end of each part.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

SERIAL_BLAS = "/usr/lib/x86_64-linux-gnu/openblas-serial"
THREADED_BLAS = "/usr/lib/x86_64-linux-gnu/openblas-pthread"
SOLVERS = ("umfpack", "spqr", "mumps", "mumps-amd")


def heat_chain_input(n):
    return f"R T MPT MDL N A B\n100 100 1 2 {n} 0.0 1.0\norders\n100*1\nkappa\n1 99*0\n"


def order_of(n):
    """The order of the local rules of the workload at N: 8 at N = 12, else MDL's."""
    return 8 if n == 12 else 0


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def environment(**settings):
    env = dict(os.environ)
    for name, value in settings.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = str(value)
    return env


def stage_run(bench, n, threads, directory):
    output = subprocess.run(
        [os.path.join(bench, "bench", "sparse_stages_heat_chain"), heat_chain_input(n),
         str(order_of(n)), os.path.join(directory, "QIRO-OUTPUT.DAT")],
        env=environment(OMP_NUM_THREADS=threads), check=True, capture_output=True,
        text=True).stdout
    stages = []
    for line in output.splitlines():
        name, seconds = line.rsplit(" ", 1)
        stages.append((name, float(seconds)))
    return stages


def stages_part(bench, sizes, repeats):
    print(f"Stages of the program's run, heat chain R = 100, median of {repeats} runs, seconds "
          f"(load average at the start {load_average()})\n")
    with tempfile.TemporaryDirectory(dir="/dev/shm" if os.path.isdir("/dev/shm") else None) as d:
        for n in sizes:
            runs = {1: [], 8: []}
            for _ in range(repeats):
                for threads in (1, 8):
                    runs[threads].append(stage_run(bench, n, threads, d))
            names = [name for name, _ in runs[1][0]]
            label = f"N = {n}" + (" --order 8" if order_of(n) else " --sparse")
            print(f"| {label:<27} | 1 thread | 8 threads | share on 1 |")
            print("|-----------------------------|----------|-----------|------------|")
            medians = {t: [statistics.median(r[i][1] for r in runs[t]) for i in range(len(names))]
                       for t in (1, 8)}
            whole = medians[1][names.index("whole")]
            for i, name in enumerate(names):
                share = "" if name == "whole" else f"{100 * medians[1][i] / whole:9.1f} %"
                print(f"| {name:<27} | {medians[1][i]:8.4f} | {medians[8][i]:9.4f} | {share:>10} |")
            print()
    print(f"Load average at the end {load_average()}\n")


def solver_run(bench, system, solver, blas, threads):
    output = subprocess.run(
        [os.path.join(bench, "bench", "sparse_factorisation_bench"), system, solver],
        env=environment(LD_LIBRARY_PATH=blas, OPENBLAS_NUM_THREADS=threads,
                        OMP_NUM_THREADS=threads),
        check=True, capture_output=True, text=True).stdout.split()
    # SOLVER analysis S factorisation S solve S residual R bits H
    return float(output[2]), float(output[4]), float(output[6]), output[8], output[10]


def solvers_part(bench, sizes, repeats):
    print(f"Sparse solvers on the program's systems, heat chain R = 100, median of {repeats} "
          f"runs, seconds (load average at the start {load_average()})\n")
    print("|      N | solver    | BLAS             | analysis | factorisation |  solve |  total |"
          " residual | bits as serial | bits repeat |")
    print("|--------|-----------|------------------|----------|---------------|--------|--------|"
          "----------|----------------|-------------|")
    settings = (("serial", SERIAL_BLAS, 1), ("threaded, 1", THREADED_BLAS, 1),
                ("threaded, 8", THREADED_BLAS, 8))
    with tempfile.TemporaryDirectory(dir="/dev/shm" if os.path.isdir("/dev/shm") else None) as d:
        for n in sizes:
            system = os.path.join(d, f"system-{n}.bin")
            subprocess.run(
                [os.path.join(bench, "bench", "sparse_stages_heat_chain"), heat_chain_input(n),
                 str(order_of(n)), os.path.join(d, "QIRO-OUTPUT.DAT"), system],
                check=True, capture_output=True)
            for solver in SOLVERS:
                runs = {name: [] for name, _, _ in settings}
                for _ in range(repeats):
                    for name, blas, threads in settings:
                        runs[name].append(solver_run(bench, system, solver, blas, threads))
                serial_bits = runs["serial"][0][4]
                for name, _, _ in settings:
                    a, f, s = (statistics.median(r[i] for r in runs[name]) for i in range(3))
                    residual = runs[name][0][3]
                    as_serial = "yes" if runs[name][0][4] == serial_bits else "no"
                    repeat = ("-" if repeats == 1 else
                              "yes" if len({r[4] for r in runs[name]}) == 1 else "no")
                    print(f"| {n:6d} | {solver:<9} | {name:<16} | {a:8.3f} | {f:13.3f} | "
                          f"{s:6.3f} | {a + f + s:6.3f} | {residual:>8} | {as_serial:>14} | "
                          f"{repeat:>11} |")
            os.remove(system)
    print(f"\nLoad average at the end {load_average()}\n")


def whole_run(program, n, threads, directory):
    with open(os.path.join(directory, "QIRO-INPUT.DAT"), "w") as f:
        f.write(heat_chain_input(n))
    flags = ["--order", "8"] if order_of(n) else ["--sparse"]
    start = time.perf_counter()
    subprocess.run([program] + flags, cwd=directory, env=environment(OMP_NUM_THREADS=threads),
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def whole_part(bench, other, sizes, repeats):
    this = os.path.join(os.path.dirname(os.path.abspath(bench)), "build",
                        "qiro-example-heat_chain")
    that = os.path.join(other, "qiro-example-heat_chain")
    print(f"Whole runs, heat chain R = 100: qiro-example-heat_chain of build/ (this) against "
          f"that of the other build, {repeats} pairs, seconds (load average at the start "
          f"{load_average()})\n")
    print("|      N | OMP_NUM_THREADS | this, median | other, median | this / other, median "
          "of the pairs |")
    print("|--------|-----------------|--------------|---------------|-----------------------"
          "--------|")
    with tempfile.TemporaryDirectory(dir="/dev/shm" if os.path.isdir("/dev/shm") else None) as d:
        for n in sizes:
            for threads in (1, 8, None):
                pairs = [(whole_run(this, n, threads, d), whole_run(that, n, threads, d))
                         for _ in range(repeats)]
                mine = statistics.median(p[0] for p in pairs)
                theirs = statistics.median(p[1] for p in pairs)
                ratio = statistics.median(p[0] / p[1] for p in pairs)
                label = "unset" if threads is None else str(threads)
                print(f"| {n:6d} | {label:>15} | {mine:12.4f} | {theirs:13.4f} | "
                      f"{ratio:29.3f} |")
    print(f"\nLoad average at the end {load_average()}\n")


def main(arguments):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    bench = os.path.join(root, "build-bench")
    parts, other = [], None
    sizes, repeats = [12, 1000, 10000], 5
    i = 0
    while i < len(arguments):
        argument = arguments[i]
        if argument in ("stages", "solvers"):
            parts.append(argument)
        elif argument == "whole":
            parts.append(argument)
            i += 1
            other = arguments[i]
        elif argument == "--sizes":
            i += 1
            sizes = [int(n) for n in arguments[i].split(",")]
        elif argument == "--repeats":
            i += 1
            repeats = int(arguments[i])
        else:
            bench = argument
        i += 1
    for part in parts or ["stages", "solvers"]:
        if part == "stages":
            stages_part(bench, sizes, repeats)
        elif part == "solvers":
            solvers_part(bench, sizes, repeats)
        else:
            whole_part(bench, other, sizes, repeats)


if __name__ == "__main__":
    main(sys.argv[1:])
