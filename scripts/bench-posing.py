#!/usr/bin/env python3
"""Posing a problem from its text: qiro.solve called in this process and whole runs of
qiro-expr, on the problems whose time goes mostly to reading the text (the heat chain at
R = 10 and 100, its equations repeated by fors, on the local rules of order 6 and 8, on N equal
subintervals and on the meshes of a tolerance; Bessel's equation at N = 48), for one build or
for several side by side.

The builds are measured in turn, round after round, so that a change of the machine's load
falls on all of them; each row gives the median of every call (qiro.solve, each build in
processes of its own, since one process imports one qiro) and of every run (qiro-expr, in a
run directory on tmpfs where there is one), and the ratio of each build to the first.

Usage: scripts/bench-posing.py BUILD [--against LABEL=BUILD ...] [--rounds R] [--calls K]
       [--runs M]
BUILD is a build directory (build/python for qiro.solve, build/qiro-expr); the interpreter
must import NumPy (Debian's /usr/bin/python3 does).
"""

import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = pathlib.Path(__file__).resolve().parents[1]
EXAMPLES = SOURCE / "examples"

# label, example, R, N, --order, --tolerance (None: N equal subintervals); the heat chain's
# kappa is 1, Bessel's nu 1 on [2, 11].
CASES = [
    ("heat chain R = 10, --order 6, N = 7", "heat_chain", 10, 7, 6, None),
    ("heat chain R = 10, --order 8, N = 9", "heat_chain", 10, 9, 8, None),
    ("heat chain R = 100, --order 8, N = 7", "heat_chain", 100, 7, 8, None),
    ("heat chain R = 100, --order 8, N = 12", "heat_chain", 100, 12, 8, None),
    ("heat chain R = 100, --order 8, --tolerance 1e-9", "heat_chain", 100, 7, 8, 1e-9),
    ("Bessel, --order 6, N = 48", "bessel", 1, 48, 6, None),
]


def arguments(order, tolerance):
    """qiro-expr's arguments of a case."""
    return ["--order", str(order)] + ([] if tolerance is None else ["--tolerance", str(tolerance)])


def run_input(example, R, N):
    """The QIRO-INPUT.DAT of a case."""
    if example == "bessel":
        return f"R T MPT MDL N A B\n1 2 2 2 {N} 2.0 11.0\norder of y\n2\nnu\n1\n"
    return f"R T MPT MDL N A B\n{R} {R} 1 2 {N} 0.0 1.0\norders\n{R}*1\nkappa\n1 {R - 1}*0\n"


def call_times(calls):
    """Every case's qiro.solve times in ms, as lines "index t t t ..." (the child's part)."""
    import qiro  # from the PYTHONPATH the parent gave
    for index, (_, example, R, N, order, tolerance) in enumerate(CASES):
        text = (EXAMPLES / example / "QIRO-PROBLEM.DAT").read_text()
        if example == "bessel":
            keywords = dict(interval=(2.0, 11.0), orders=[2], aux=[1])
        else:
            keywords = dict(interval=(0.0, 1.0), orders=[1] * R, aux=[1] + [0] * (R - 1))
        keywords["tolerance"] = tolerance
        qiro.solve(text, n=N, order=order, **keywords)  # the libraries loaded before timing
        times = []
        for _ in range(calls):
            start = time.perf_counter()
            qiro.solve(text, n=N, order=order, **keywords)
            times.append((time.perf_counter() - start) * 1e3)
        print(index, " ".join(f"{t:.5f}" for t in times), flush=True)


def solve_rounds(builds, rounds, calls):
    """{(case, label): [ms]} of qiro.solve, the builds in turn for ROUNDS rounds."""
    times = {}
    for _ in range(rounds):
        for label, build in builds:
            environment = dict(os.environ, PYTHONPATH=str(build / "python"))
            child = subprocess.run([sys.executable, __file__, "--child", str(calls)],
                                   env=environment, capture_output=True, text=True, check=True)
            for line in child.stdout.splitlines():
                index, *values = line.split()
                times.setdefault((int(index), label), []).extend(float(v) for v in values)
    return times


def run_rounds(builds, rounds, runs, place):
    """{(case, label): [ms]} of whole qiro-expr runs, the builds in turn, run after run."""
    times = {}
    for index, (_, example, R, N, order, tolerance) in enumerate(CASES):
        directory = pathlib.Path(tempfile.mkdtemp(dir=place))
        shutil.copy(EXAMPLES / example / "QIRO-PROBLEM.DAT", directory)
        (directory / "QIRO-INPUT.DAT").write_text(run_input(example, R, N))
        for _ in range(rounds * runs):
            for label, build in builds:
                start = time.perf_counter()
                subprocess.run([str(build / "qiro-expr")] + arguments(order, tolerance),
                               cwd=directory, stdout=subprocess.DEVNULL, check=True)
                times.setdefault((index, label), []).append((time.perf_counter() - start) * 1e3)
        shutil.rmtree(directory)
    return times


def print_table(title, times, builds):
    print(f"\n{title}")
    print("| case | " + " | ".join(f"{label} ms" for label, _ in builds) + " | " +
          " | ".join(f"{label} / {builds[0][0]}" for label, _ in builds[1:]) + " |")
    print("|---" * (2 * len(builds)) + "|")
    for index, (name, *_rest) in enumerate(CASES):
        medians = [statistics.median(times[(index, label)]) for label, _ in builds]
        ratios = [f"{m / medians[0]:.2f}" for m in medians[1:]]
        print(f"| {name} | " + " | ".join(f"{m:.2f}" for m in medians) +
              "".join(f" | {r}" for r in ratios) + " |")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--child":
        return call_times(int(sys.argv[2]))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--against", action="append", default=[], metavar="LABEL=BUILD",
                        help="another build measured in the same rounds")
    parser.add_argument("--rounds", type=int, default=4, help="rounds of every build")
    parser.add_argument("--calls", type=int, default=25, help="qiro.solve calls per round")
    parser.add_argument("--runs", type=int, default=50, help="qiro-expr runs per round")
    args = parser.parse_args()
    builds = [("this build", args.build.resolve())]
    for other in args.against:
        label, _, build = other.partition("=")
        builds.append((label, pathlib.Path(build).resolve()))
    place = "/dev/shm" if os.path.isdir("/dev/shm") else None
    threads = os.environ.get("OMP_NUM_THREADS", "(unset)")
    print(f"Posing from text (medians; load average {os.getloadavg()[0]:.2f} at the start, "
          f"{os.cpu_count()} processors; OMP_NUM_THREADS={threads})")
    print_table("qiro.solve in this process, each call", solve_rounds(builds, args.rounds,
                                                                     args.calls), builds)
    print_table("qiro-expr, each whole run", run_rounds(builds, args.rounds, args.runs, place),
                builds)
    print(f"\nLoad average at the end {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()
