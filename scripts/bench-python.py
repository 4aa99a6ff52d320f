#!/usr/bin/env python3
"""The cost of calling the solver from Python: the time of a qiro.solve call against the
solver's own time within it (posing the problem, assembly, solve, recovery; what a run of the
program spends in TORVEX before its report), on the sample problem (N = 10, dense) and on the
same problem at a large N with sparse=True. The overhead is the rest: the arguments, the
arrays handed back (one copy of the solution), the interpreter's lock. Targets: under 1 ms
on the sample, under 5 % at the large size.

Usage: PYTHONPATH=build/python scripts/bench-python.py [--large N] [--repeats K]
"""

import argparse
import pathlib
import statistics
import sys
import time

import qiro

SOURCE = pathlib.Path(__file__).resolve().parents[1]
SAMPLE = (SOURCE / "src" / "problem_file" / "QIRO-PROBLEM.DAT").read_text()


def measure(n, sparse, repeats):
    """Median seconds of the call and of the solver's stages within it, over REPEATS calls."""
    calls, cores = [], []
    for _ in range(repeats):
        start = time.perf_counter()
        sol = qiro.solve(SAMPLE, (0.0, 1.0), n, rule=2, orders=[2, 2], sparse=sparse)
        calls.append(time.perf_counter() - start)
        cores.append(sol._core_seconds)
    overheads = [c - s for c, s in zip(calls, cores)]
    return statistics.median(calls), statistics.median(cores), statistics.median(overheads)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--large", type=int, default=100_000, help="N of the large case")
    parser.add_argument("--repeats", type=int, default=21, help="calls per case (median)")
    args = parser.parse_args()
    cases = [("sample", 10, False, lambda o, c: o < 1e-3, "< 1 ms"),
             ("large", args.large, True, lambda o, c: o < 0.05 * c, "< 5 %")]
    print("| case | N | path | call ms | solver ms | overhead ms | overhead % | target |")
    print("|---|---|---|---|---|---|---|---|")
    met = True
    for name, n, sparse, within, target in cases:
        repeats = args.repeats if n <= 1000 else max(3, args.repeats // 7)
        call, core, overhead = measure(n, sparse, repeats)
        ok = within(overhead, core)
        met = met and ok
        print(f"| {name} | {n} | {'sparse' if sparse else 'dense'} | {call * 1e3:.3f} | "
              f"{core * 1e3:.3f} | {overhead * 1e3:.3f} | {100 * overhead / core:.1f} | "
              f"{target} {'met' if ok else 'missed'} |")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
