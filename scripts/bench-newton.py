#!/usr/bin/python3
"""Bratu's problem y'' + lambda*exp(y) = 0, y(0) = y(1) = 0 at lambda = 1 by qiro-expr --sparse
(Newton's method) and by SciPy's solve_bvp, side by side in one run: the iterations, the time,
and the largest error against the closed form at the nodes.

    scripts/bench-newton.py [--build build] [--sizes 1000,100000]

The time of qiro-expr is the wall time of the whole program (reading the problem file, the
algebra, every iteration, the report and the CSV); the linear solve alone is timed by the same
program on the linear problem y'' = -exp(x) of the same size, so that the ratio
time / (iterations * linear time) says what an iteration costs beside a solve. solve_bvp is
given the mesh of the same N and the tolerance that reaches qiro's error.
"""
import argparse
import csv
import math
import os
import subprocess
import tempfile
import time

import numpy as np
from scipy.integrate import solve_bvp

LAMBDA = 1.0


def theta():
    low, high = 0.0, 4.0
    f = lambda t: t - math.sqrt(2 * LAMBDA) * math.cosh(t / 4)
    for _ in range(200):
        mid = (low + high) / 2
        if (f(low) < 0) == (f(mid) < 0):
            low = mid
        else:
            high = mid
    return (low + high) / 2


def exact(x):
    t = theta()
    return -2 * np.log(np.cosh((x - 0.5) * t / 2) / np.cosh(t / 4))


def run_qiro(program, n, equation):
    with tempfile.TemporaryDirectory() as directory:
        with open(os.path.join(directory, "QIRO-INPUT.DAT"), "w") as f:
            f.write(f"R T MPT MDL N A B\n1 2 -1 2 {n} 0 1\norders\n2\naux\n0\n")
        with open(os.path.join(directory, "QIRO-PROBLEM.DAT"), "w") as f:
            f.write(f"let lambda = {LAMBDA:g}\nequation 1: {equation}\n"
                    "condition 1: y1(A) = 0\ncondition 2: y1(B) = 0\n")
        start = time.perf_counter()
        done = subprocess.run([program, "--sparse", "--csv", "s.csv"], cwd=directory, input=b"\n",
                              capture_output=True, check=True)
        elapsed = time.perf_counter() - start
        iterations = done.stderr.decode().count("Newton ")
        with open(os.path.join(directory, "s.csv")) as f:
            rows = list(csv.reader(f))[1:]
        x = np.array([float(r[2]) for r in rows])
        y = np.array([float(r[3]) for r in rows])
        return elapsed, iterations, float(np.max(np.abs(y - exact(x))))


def run_scipy(n, error):
    x = np.linspace(0, 1, n + 1)
    fun = lambda x, y: np.vstack([y[1], -LAMBDA * np.exp(y[0])])
    bc = lambda ya, yb: np.array([ya[0], yb[0]])
    jac = lambda x, y: np.array([[np.zeros_like(x), np.ones_like(x)],
                                 [-LAMBDA * np.exp(y[0]), np.zeros_like(x)]])
    start = time.perf_counter()
    solution = solve_bvp(fun, bc, x, np.zeros((2, x.size)), fun_jac=jac, tol=max(error, 1e-12),
                         max_nodes=10 * (n + 1))
    elapsed = time.perf_counter() - start
    found = float(np.max(np.abs(solution.sol(x)[0] - exact(x))))
    return elapsed, solution.niter, found, solution.status, solution.x.size


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--sizes", default="1000,100000")
    arguments = parser.parse_args()
    program = os.path.abspath(os.path.join(arguments.build, "qiro-expr"))
    print("| N | qiro iterations | qiro time s | linear solve s | time/(iter*linear) "
          "| qiro error | solve_bvp iterations | solve_bvp time s | solve_bvp error | solve_bvp nodes |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for n in (int(s) for s in arguments.sizes.split(",")):
        elapsed, iterations, error = run_qiro(program, n, "y1'' + lambda*exp(y1) = 0")
        linear, _, _ = run_qiro(program, n, "y1'' = -exp(x)")
        s_time, s_iter, s_error, status, nodes = run_scipy(n, error)
        print(f"| {n} | {iterations} | {elapsed:.3f} | {linear:.3f} | {elapsed / (iterations * linear):.2f} "
              f"| {error:.1e} | {s_iter} | {s_time:.3f} | {s_error:.1e}{'' if status == 0 else ' (status %d)' % status} | {nodes} |")


if __name__ == "__main__":
    main()
