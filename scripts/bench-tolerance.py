#!/usr/bin/python3
"""Benchmark of --tolerance against SciPy's solve_bvp, both in one run.

The boundary layer eps*y'' + y' = 0, y(0) = 0, y(1) = 1, exact solution
(1 - exp(-x/eps))/(1 - exp(-1/eps)), at eps = 1e-4, 1e-6, 1e-8 with TOL = 1e-6 and 1e-8;
and the forced oscillator y'' + y = 2 cos x on [0, 2] (y = (1 + x) sin x) with TOL = 1e-6 and
1e-10 against the smallest equal N of --sparse whose true error meets the same TOL.
The true error is max |y - exact| / (1 + |exact|) over the nodes (y and y'). Times are
wall-clock seconds of one run each, measured in the same run of this script.

usage: scripts/bench-tolerance.py [BUILD_DIR]   (default build)
"""
import csv
import math
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.integrate import solve_bvp

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
QIRO_EXPR = os.path.join(BUILD, "qiro-expr")


def layer(eps):
    scale = -math.expm1(-1 / eps)
    return (lambda x: -math.expm1(-x / eps) / scale,
            lambda x: math.exp(-x / eps) / eps / scale)


def oscillator():
    return (lambda x: (1 + x) * math.sin(x),
            lambda x: math.sin(x) + (1 + x) * math.cos(x))


def run_qiro(problem, n, a, b, arguments):
    with tempfile.TemporaryDirectory() as directory:
        with open(os.path.join(directory, "QIRO-PROBLEM.DAT"), "w") as f:
            f.write(problem)
        with open(os.path.join(directory, "QIRO-INPUT.DAT"), "w") as f:
            f.write(f"R T MPT MDL N A B\n1 2 1 2 {n} {a} {b}\norder\n2\naux\n0\n")
        start = time.perf_counter()
        done = subprocess.run([QIRO_EXPR, "--csv", "s.csv"] + arguments, cwd=directory,
                              stdin=subprocess.DEVNULL, capture_output=True)
        seconds = time.perf_counter() - start
        rows = []
        path = os.path.join(directory, "s.csv")
        if os.path.exists(path):
            with open(path) as f:
                rows = [(float(r["x"]), float(r["d0"]), float(r["d1"])) for r in csv.DictReader(f)]
        return done.returncode, rows, seconds


def true_error(rows, exact):
    y, dy = exact
    return max(max(abs(v - y(x)) / (1 + abs(y(x))), abs(d - dy(x)) / (1 + abs(dy(x))))
               for x, v, d in rows)


def layer_problem(eps):
    return (f"let eps = {eps}\nequation 1: eps*y1'' + y1' = 0\n"
            "condition 1: y1(A) = 0\ncondition 2: y1(B) = 1\n")


def scipy_layer(eps, tol):
    x = np.linspace(0, 1, 11)
    y = np.vstack([x, np.ones_like(x)])
    start = time.perf_counter()
    result = solve_bvp(lambda x, y: np.vstack([y[1], -y[1] / eps]),
                       lambda ya, yb: np.array([ya[0], yb[0] - 1]), x, y, tol=tol,
                       max_nodes=1000000)
    seconds = time.perf_counter() - start
    exact = layer(eps)
    error = max(abs(v - exact[0](t)) / (1 + abs(exact[0](t))) for t, v in zip(result.x, result.y[0]))
    return result.status, len(result.x), seconds, error


def main():
    print("| eps | TOL | qiro nodes | qiro true error | qiro s | solve_bvp status | nodes | "
          "true error | s |")
    print("|---|---|---|---|---|---|---|---|---|")
    for eps in (1e-4, 1e-6, 1e-8):
        for tol in (1e-6, 1e-8):
            code, rows, seconds = run_qiro(layer_problem(eps), 10, 0.0, 1.0,
                                           ["--tolerance", str(tol)])
            error = true_error(rows, layer(eps)) if rows else float("nan")
            status, nodes, s_seconds, s_error = scipy_layer(eps, tol)
            print(f"| {eps:g} | {tol:g} | {len(rows)} (exit {code}) | {error:.1e} | "
                  f"{seconds:.2f} | {status} | {nodes} | {s_error:.1e} | {s_seconds:.2f} |")
    print()
    print("| example | TOL | qiro nodes | true error | s | best equal N+1 | true error | s |")
    print("|---|---|---|---|---|---|---|---|")
    problem = open(os.path.join(os.path.dirname(__file__), "..", "examples",
                                "forced_oscillator", "QIRO-PROBLEM.DAT")).read()
    for tol in (1e-6, 1e-10):
        code, rows, seconds = run_qiro(problem, 8, 0.0, 2.0, ["--tolerance", str(tol)])
        error = true_error(rows, oscillator())
        n = 8
        while True:
            _, equal, equal_seconds = run_qiro(problem, n, 0.0, 2.0, ["--sparse"])
            equal_error = true_error(equal, oscillator())
            if equal_error <= tol or n > 1 << 22:
                break
            n = int(n * 1.25) + 1
        print(f"| forced oscillator | {tol:g} | {len(rows)} (exit {code}) | {error:.1e} | "
              f"{seconds:.2f} | {len(equal)} | {equal_error:.1e} | {equal_seconds:.2f} |")


if __name__ == "__main__":
    main()
