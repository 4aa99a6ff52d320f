#!/usr/bin/python3
"""Cost to accuracy, side by side with SciPy's solve_bvp, in one run: for the built-in problem
and every example (the heat chain at R = 10 and R = 100), at the targets 1e-6 and 1e-9 of the
largest error, qiro's smallest N for each of its rules (MDL 1 and 2 on the dense path and with
--sparse, --order 6 and --order 8) against solve_bvp's smallest fixed equal mesh and its
adaptive mesh; beside the program runs, qiro.solve (the Python module) called in this process
at the same rules and N, and solve_bvp's fastest setting also as a whole process; the errors
against the closed forms, the times and the nodes. Then,
for orders 6 and 8, the errors as N doubles, to show where rounding takes over. Writes the
tables to doc/cost-to-accuracy.md (or the file given) and prints them.

Usage: /usr/bin/python3 scripts/bench-vs-scipy.py [--small] [BUILD_DIR [OUTPUT]]
       (defaults: build next to this script's folder, doc/cost-to-accuracy.md; with --small
       the built-in problem and the forced oscillator at 1e-6 alone, printed, and written only
       to an OUTPUT given)
       /usr/bin/python3 scripts/bench-vs-scipy.py --solve-bvp-once PROBLEM MESH TOL MAX_NODES
       (the process the script times as solve_bvp's whole process: one problem, one call)

Needs Debian's python3-scipy (the benchmark only; nothing else of the project uses SciPy) and
the programs qiro, qiro-example-forced_oscillator, qiro-example-foundation_beam,
qiro-example-heat_chain and qiro-example-bessel in BUILD_DIR; for the in-process rows, qiro's
Python module in BUILD_DIR/python, built for this interpreter (CMake builds it for the python3
it found with NumPy: Python3_EXECUTABLE in BUILD_DIR/CMakeCache.txt). Without the module the
in-process rows and columns are left out, with a note.

What is measured:
  error   the largest absolute difference from the closed form over every derivative of every
          unknown that qiro prints (orders 0..MORD(j)), at every node: from qiro's --csv, from
          qiro.solve's arrays (sol.y at sol.x), and for solve_bvp from its solution and its
          derivative (sol.y, sol.yp) at its mesh nodes.
  N       qiro's smallest N whose error meets the target, by bisection once a passing N is
          found (the error falls with N wherever it is above rounding); nodes are N + 1. The
          local-rule runs (--sparse, --order) stop where their system's order NT would pass
          SPARSE_LARGEST_NT, and are not run when the errors so far predict an N beyond it by
          the rule's order. The dense path solves the same discrete problem as --sparse, so it
          is run at the N that --sparse found, and only where NT <= DENSE_LARGEST_NT.
  time    qiro: the whole process (start, input, solve, report file, exit) as a subprocess
          started from here, the best of several runs, without --csv. qiro.solve: the call
          alone on the problem file's text, inside this process, best of several, at the rule
          and N of every program run (sparse= for MDL 1 and 2, dense and sparse; order= for
          --order); the same discrete problem, so the same error to rounding (checked).
          solve_bvp: the call alone, inside this process (no interpreter start, no import),
          best of several, with vectorised right-hand sides and analytic Jacobians (its
          fastest use).
  process solve_bvp as a whole process, at its fastest setting (the faster call of fixed and
          adaptive): this script run again by the same interpreter with --solve-bvp-once,
          which imports NumPy and SciPy, defines the one problem by the same functions as the
          call, calls solve_bvp once at the call's setting and mesh and exits, from start to
          exit, the median of nine runs (three from 1 s); in turn with it, the interpreter
          importing NumPy and SciPy's integrate alone (python3 -c "import numpy,
          scipy.integrate"). The headline sets qiro's fastest program run against it (process
          against process), qiro.solve at that run's rule and N and at its own fastest rule and
          N against the solve_bvp call (call against call), and the program run against the
          call (whole process against call).
  fixed   solve_bvp on an equal mesh of m nodes with a tolerance so large that it never
          refines (one Newton step solves the linear collocation equations), the smallest m
          that meets the target.
  adaptive  solve_bvp from 10 equal nodes, refining to its tolerance tol: the largest tol
          of 1e-3, 3e-4, 1e-4, ... whose true error meets the target.
"""
import argparse
import atexit
import math
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import scipy
from scipy.integrate import solve_bvp
from scipy.special import jv, jvp, yv, yvp

TARGETS = (1e-6, 1e-9)
DENSE_LARGEST_NT = 6000
SPARSE_LARGEST_NT = 1_000_000
ROUNDING_N = (10, 20, 40, 80, 160, 320, 640)
ADAPTIVE_TOLERANCES = [10.0 ** (-k / 2) for k in range(6, 27)]


# ---------------------------------------------------------------------------------------------
# The problems: qiro's program and input, the closed form, and the same problem for solve_bvp.

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Problem:
    """name, program, A, B, the input record for (MDL, N), R and T, exact(j, k, x); for
    qiro.solve: the problem text on N subintervals (text(N)), orders (MORD) and aux (MAUX);
    and for solve_bvp: states, fun, fun_jac, bc, bc_jac, its derivatives at its nodes
    (derivatives(sol) -> list of (j, k, x array, values)), and the nodes of a mesh
    (nodes(sol))."""


def problem_text(folder):
    """text(N) of the problem file FOLDER/QIRO-PROBLEM.DAT, the same for every N."""
    with open(os.path.join(SOURCE, folder, "QIRO-PROBLEM.DAT"), encoding="utf-8") as f:
        text = f.read()
    return lambda N: text


def builtin_problem():
    p = Problem()
    p.name, p.program, p.A, p.B = "built-in problem", "qiro", 0.0, 1.0
    p.record = lambda MDL, N: f"R T MPT MDL N A B\n2 4 2 {MDL} {N} 0.0 1.0\no\n2 2\na\n0 0\n"
    p.R, p.T, p.orders, p.aux = 2, 4, [2, 2], [0, 0]
    p.text = problem_text("src/problem_file")

    def exact(j, k, x):
        if j == 1:
            return (x**4 + 3 * x**3 + x**2 + 4 * x, 4 * x**3 + 9 * x**2 + 2 * x + 4,
                    12 * x**2 + 18 * x + 2)[k]
        return (12 * x**2 + 18 * x + 2, 24 * x + 18, 24 + 0 * x)[k]
    p.exact = exact
    # y = (y1, y1', y2, y2'): y1'' = y2, y2'' = 20 - 18x + 2 y2 - x y2'.
    p.states = 4
    p.fun = lambda x, y: np.vstack((y[1], y[2], y[3], 20 - 18 * x + 2 * y[2] - x * y[3]))

    def fun_jac(x, y):
        J = np.zeros((4, 4, x.size))
        J[0, 1] = J[1, 2] = J[2, 3] = 1
        J[3, 2] = 2
        J[3, 3] = -x
        return J
    p.fun_jac = fun_jac
    p.bc = lambda ya, yb: np.array([ya[0], ya[1] - 4, yb[2] - 32, yb[3] - 42])
    p.bc_jac = lambda ya, yb: (np.array([[1., 0, 0, 0], [0, 1, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0]]),
                               np.array([[0., 0, 0, 0], [0, 0, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]))
    p.derivatives = lambda s: [(1, 0, s.x, s.y[0]), (1, 1, s.x, s.y[1]), (1, 2, s.x, s.yp[1]),
                               (2, 0, s.x, s.y[2]), (2, 1, s.x, s.y[3]), (2, 2, s.x, s.yp[3])]
    return p


def oscillator_problem():
    p = Problem()
    p.name, p.program, p.A, p.B = "forced oscillator", "qiro-example-forced_oscillator", 0.0, 2.0
    p.record = lambda MDL, N: f"R T MPT MDL N A B\n1 2 2 {MDL} {N} 0.0 2.0\no\n2\na\n0\n"
    p.R, p.T, p.orders, p.aux = 1, 2, [2], [0]
    p.text = problem_text("examples/forced_oscillator")
    p.exact = lambda j, k, x: ((1 + x) * np.sin(x), np.sin(x) + (1 + x) * np.cos(x),
                               2 * np.cos(x) - (1 + x) * np.sin(x))[k]
    A, B = p.A, p.B
    p.states = 2
    p.fun = lambda x, y: np.vstack((y[1], 2 * np.cos(x) - y[0]))

    def fun_jac(x, y):
        J = np.zeros((2, 2, x.size))
        J[0, 1] = 1
        J[1, 0] = -1
        return J
    p.fun_jac = fun_jac
    p.bc = lambda ya, yb: np.array([ya[0] + ya[1] - ((2 + A) * math.sin(A) + (1 + A) * math.cos(A)),
                                    yb[0] - (1 + B) * math.sin(B)])
    p.bc_jac = lambda ya, yb: (np.array([[1., 1], [0, 0]]), np.array([[0., 0], [1, 0]]))
    p.derivatives = lambda s: [(1, 0, s.x, s.y[0]), (1, 1, s.x, s.y[1]), (1, 2, s.x, s.yp[1])]
    return p


def bessel_problem():
    p = Problem()
    p.name, p.program, p.A, p.B = "Bessel's equation", "qiro-example-bessel", 2.0, 11.0
    p.record = lambda MDL, N: f"R T MPT MDL N A B\n1 2 2 {MDL} {N} 2.0 11.0\no\n2\nnu\n1\n"
    p.R, p.T, p.orders, p.aux = 1, 2, [2], [1]
    p.text = problem_text("examples/bessel")
    A = p.A
    scale = math.pi * A / 2
    u = lambda x: scale * (yvp(1, A) * jv(1, x) - jvp(1, A) * yv(1, x))
    du = lambda x: scale * (yvp(1, A) * jvp(1, x) - jvp(1, A) * yvp(1, x))
    p.exact = lambda j, k, x: (u(x), du(x), -du(x) / x - (1 - 1 / x**2) * u(x))[k]
    p.states = 2
    p.fun = lambda x, y: np.vstack((y[1], -(x * y[1] + (x * x - 1) * y[0]) / (x * x)))

    def fun_jac(x, y):
        J = np.zeros((2, 2, x.size))
        J[0, 1] = 1
        J[1, 0] = -(x * x - 1) / (x * x)
        J[1, 1] = -1 / x
        return J
    p.fun_jac = fun_jac
    slope_B = float(du(p.B))
    p.bc = lambda ya, yb: np.array([ya[0] - 1, yb[1] - slope_B])
    p.bc_jac = lambda ya, yb: (np.array([[1., 0], [0, 0]]), np.array([[0., 0], [0, 1]]))
    p.derivatives = lambda s: [(1, 0, s.x, s.y[0]), (1, 1, s.x, s.y[1]), (1, 2, s.x, s.yp[1])]
    return p


def heat_chain_problem(R=10, kappa=1.0):
    p = Problem()
    p.name, p.program, p.A, p.B = f"heat chain, R = {R}", "qiro-example-heat_chain", 0.0, 1.0
    p.record = lambda MDL, N: (f"R T MPT MDL N A B\n{R} {R} 1 {MDL} {N} 0.0 1.0\no\n{R}*1\n"
                               f"k\n{kappa:g} {R - 1}*0\n")
    p.R, p.T, p.orders, p.aux = R, R, [1] * R, [int(kappa)] + [0] * (R - 1)
    p.text = problem_text("examples/heat_chain")
    theta = math.pi / R
    p.exact = lambda j, k, x: np.cos(x + j * theta) if k == 0 else -np.sin(x + j * theta)
    js = np.arange(1, R + 1)[:, None]

    def source(x):
        c = np.cos(x[None, :] + js * theta)
        padded = np.vstack((np.zeros_like(x), c, np.zeros_like(x)))
        return -np.sin(x[None, :] + js * theta) - kappa * (padded[:-2] - 2 * c + padded[2:])

    def fun(x, y):
        padded = np.vstack((np.zeros_like(x), y, np.zeros_like(x)))
        return kappa * (padded[:-2] - 2 * y + padded[2:]) + source(x)
    exchange = kappa * (np.diag(np.ones(R - 1), -1) - 2 * np.eye(R) + np.diag(np.ones(R - 1), 1))
    p.states = R
    p.fun = fun
    p.fun_jac = lambda x, y: np.repeat(exchange[:, :, None], x.size, axis=2)
    total_B = sum(math.cos(1.0 + j * theta) for j in range(1, R + 1))
    p.bc = lambda ya, yb: np.concatenate((ya[:R - 1] - np.cos(np.arange(1, R) * theta),
                                          [yb.sum() - total_B]))
    Ja = np.zeros((R, R))
    Ja[:R - 1, :R - 1] = np.eye(R - 1)
    Jb = np.zeros((R, R))
    Jb[R - 1, :] = 1
    p.bc_jac = lambda ya, yb: (Ja, Jb)
    p.derivatives = lambda s: ([(j, 0, s.x, s.y[j - 1]) for j in range(1, R + 1)] +
                               [(j, 1, s.x, s.yp[j - 1]) for j in range(1, R + 1)])
    return p


def beam_problem():
    """The beam's condition at the interior point 1/2 makes a three-point problem; for
    solve_bvp both halves are mapped onto s in [0, 1] (x = s/2 and x = (1 + s)/2) and joined by
    continuity of w, w', w'', w''' at 1/2: eight states, eight conditions."""
    p = Problem()
    p.name, p.program, p.A, p.B = "foundation beam", "qiro-example-foundation_beam", 0.0, 1.0
    p.record = lambda MDL, N: f"R T MPT MDL N A B\n2 4 4 {MDL} {N} 0.0 1.0\no\n0 4\na\n0 0\n"
    p.R, p.T, p.orders, p.aux = 2, 4, [0, 4], [0, 0]
    # The program takes the interior condition at node N/2 rounded down; the text's point
    # (A + B)/2 is that node for even N only, so the text names the node itself.
    middle_condition = "y2((A + B)/2) = sin(A + B)"
    text = problem_text("examples/foundation_beam")(0)
    if middle_condition not in text:
        raise SystemExit("examples/foundation_beam/QIRO-PROBLEM.DAT: its condition at (A + B)/2 "
                         "is not the one this script rewrites")
    p.text = lambda N: text.replace(middle_condition,
                                    f"y2(A + {N // 2}*H) = sin(2*(A + {N // 2}*H))")

    def exact(j, k, x):
        s, c = np.sin(2 * x), np.cos(2 * x)
        return 4 * s if j == 1 else (s, 2 * c, -4 * s, -8 * c, 16 * s)[k]
    p.exact = exact
    p.states = 8

    def half(x, w):
        return 0.5 * np.vstack((w[1], w[2], w[3], 20 * np.sin(2 * x) - 4 * w[0]))
    p.fun = lambda s, z: np.vstack((half(s / 2, z[:4]), half((1 + s) / 2, z[4:])))
    block = 0.5 * np.array([[0., 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1], [-4, 0, 0, 0]])
    whole = np.zeros((8, 8))
    whole[:4, :4] = whole[4:, 4:] = block
    p.fun_jac = lambda s, z: np.repeat(whole[:, :, None], s.size, axis=2)
    p.bc = lambda za, zb: np.array([za[0], za[1] - 2, zb[0] - math.sin(1.0),
                                    za[4] - zb[0], za[5] - zb[1], za[6] - zb[2], za[7] - zb[3],
                                    zb[6] + 4 * math.sin(2.0)])
    Ja, Jb = np.zeros((8, 8)), np.zeros((8, 8))
    Ja[0, 0] = Ja[1, 1] = 1
    Jb[2, 0] = 1
    for q in range(4):
        Ja[3 + q, 4 + q] = 1
        Jb[3 + q, q] = -1
    Jb[7, 6] = 1
    p.bc_jac = lambda za, zb: (Ja, Jb)

    def derivatives(sol):
        out = []
        for first, x in ((0, sol.x / 2), (4, (1 + sol.x) / 2)):
            w = sol.y[first:first + 4]
            out += [(1, 0, x, 4 * w[0])] + [(2, k, x, w[k]) for k in range(4)]
            out.append((2, 4, x, sol.yp[first + 3] / 0.5))
        return out
    p.derivatives = derivatives
    p.nodes = lambda mesh: 2 * mesh - 1
    p.least_N = 2  # node N/2 must lie inside
    return p


PROBLEMS = (builtin_problem, oscillator_problem, bessel_problem, heat_chain_problem,
            lambda: heat_chain_problem(R=100), beam_problem)  # made by index where used
SMALL_PROBLEMS = (0, 1)


def make_problem(index):
    """Problem number INDEX of PROBLEMS, knowing its index (for the whole-process runs)."""
    problem = PROBLEMS[index]()
    problem.index = index
    return problem


def best_of_several(once):
    """The least of several timings of ONCE (a call that returns its seconds): seven when the
    first takes under 50 ms, three under 1 s, else the first alone."""
    first = once()
    repeats = 7 if first < 0.05 else 3 if first < 1 else 1
    return min([first] + [once() for _ in range(repeats - 1)])


def smallest_passing(error_of, least, largest, order, target):
    """The smallest n >= least whose error meets the target: grows n by the factor the order
    predicts (at least 1.2, at most 4) until one passes, then bisects. Returns (n, error,
    None), or (None, the smallest error seen, the n the order predicts) when that prediction
    from a failing n after the first passes largest (nothing beyond largest is run), or
    (None, the smallest error seen, None) when n reaches largest or the error stops falling."""
    errors = {}

    def measure(n):
        if n not in errors:
            errors[n] = error_of(n)
        return errors[n]
    n, failing = least, None
    while measure(n) > target:
        # Not falling past the coarsest grids (where it may rise before it falls): rounding.
        if failing is not None and n >= 100 and errors[n] >= errors[failing]:
            return None, min(errors.values()), None
        grow = (errors[n] / target) ** (1.0 / order) * 1.03
        if failing is not None and n * grow > largest:
            return None, min(errors.values()), int(math.ceil(n * grow))
        if n >= largest:
            return None, min(errors.values()), None
        failing = n
        n = min(largest, max(n + 1, int(math.ceil(n * max(1.2, min(grow, 4.0))))))
    passing = n
    while failing is not None and passing - failing > 1:
        middle = (failing + passing) // 2
        if measure(middle) <= target:
            passing = middle
        else:
            failing = middle
    return passing, errors[passing], None


# ---------------------------------------------------------------------------------------------
# qiro: the programs, and the Python module in this process

class Qiro:
    """The programs of BUILD, run in a directory of their own, removed at the script's exit."""

    def __init__(self, build):
        self.build = os.path.abspath(build)
        self.directory = tempfile.mkdtemp(prefix="bench-vs-scipy-")
        atexit.register(shutil.rmtree, self.directory, True)

    def run(self, program, record, arguments, want_csv):
        with open(os.path.join(self.directory, "QIRO-INPUT.DAT"), "w") as f:
            f.write(record)
        command = [os.path.join(self.build, program)] + arguments
        if want_csv:
            command += ["--csv", "s.csv"]
        start = time.perf_counter()
        result = subprocess.run(command, cwd=self.directory, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if result.returncode != 0:
            raise RuntimeError(f"{program} {arguments}: exit {result.returncode}: "
                               f"{result.stderr.decode().strip()}")
        return elapsed

    def error(self, problem, arguments, MDL, N):
        """The largest error of every derivative at every node, from the full-precision CSV."""
        self.run(problem.program, problem.record(MDL, N), arguments, True)
        with open(os.path.join(self.directory, "s.csv")) as f:
            next(f)
            data = np.array([[float(cell) if cell else math.nan
                              for cell in line.rstrip("\n").split(",")] for line in f])
        largest = 0.0
        x = problem.A + data[:, 1] * (problem.B - problem.A) / N
        for j in np.unique(data[:, 0]).astype(int):
            rows = data[:, 0] == j
            for k in range(data.shape[1] - 3):
                values = data[rows, 3 + k]
                if np.isnan(values).all():
                    continue
                largest = max(largest,
                              float(np.max(np.abs(values - problem.exact(j, k, x[rows])))))
        return largest

    def best_time(self, problem, arguments, MDL, N):
        return best_of_several(lambda: self.run(problem.program, problem.record(MDL, N),
                                                arguments, False))


class InProcess:
    """qiro.solve, the solver called inside this process on the problem's text."""

    def __init__(self, module):
        self.module = module

    def solve(self, problem, MDL, N, keywords):
        """The solution and the seconds of the call alone (the text is made before), at rule
        MDL with the rule's KEYWORDS (sparse= or order=)."""
        text = problem.text(N)
        start = time.perf_counter()
        sol = self.module.solve(text, (problem.A, problem.B), N, rule=MDL,
                                orders=problem.orders, aux=problem.aux, **keywords)
        return sol, time.perf_counter() - start

    def error(self, problem, MDL, N, keywords):
        """The largest error of every derivative at every node, as Qiro.error measures it."""
        sol = self.solve(problem, MDL, N, keywords)[0]
        return max(float(np.max(np.abs(values[k] - problem.exact(j, k, sol.x))))
                   for j, values in enumerate(sol.y, start=1) for k in range(values.shape[0]))

    def best_time(self, problem, MDL, N, keywords):
        return best_of_several(lambda: self.solve(problem, MDL, N, keywords)[1])


def cmake_python(build):
    """The interpreter CMake built the module for (Python3_EXECUTABLE in BUILD's cache), or
    None."""
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("Python3_EXECUTABLE:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return None


def load_module(build):
    """(qiro's Python module from BUILD/python, '') or, where this interpreter cannot import
    it from there, (None, why)."""
    directory = os.path.join(build, "python")
    sys.path.insert(0, directory)
    try:
        import qiro
    except ImportError as error:
        module, why = None, f"{error}"
    else:
        module, why = qiro, ""
        if not os.path.abspath(qiro.__file__).startswith(os.path.abspath(directory) + os.sep):
            module, why = None, f"the qiro imported is {qiro.__file__}, not the build's"
    finally:
        sys.path.remove(directory)
    if module is None:
        built_for = cmake_python(build)
        why = (f"{sys.executable} cannot import qiro's Python module from {directory} ({why})"
               + (f"; the build made it for {built_for} (Python3_EXECUTABLE in "
                  "CMakeCache.txt)" if built_for else ""))
    return module, why


# ---------------------------------------------------------------------------------------------
# solve_bvp

def scipy_error(problem, sol):
    return max(float(np.max(np.abs(values - problem.exact(j, k, x))))
               for j, k, x, values in problem.derivatives(sol))


def scipy_solve(problem, mesh, tol, max_nodes):
    s = np.linspace(0.0, 1.0, mesh) if problem.states == 8 else np.linspace(problem.A,
                                                                            problem.B, mesh)
    guess = np.zeros((problem.states, mesh))
    start = time.perf_counter()
    sol = solve_bvp(problem.fun, problem.bc, s, guess, fun_jac=problem.fun_jac,
                    bc_jac=problem.bc_jac, tol=tol, max_nodes=max_nodes)
    return sol, time.perf_counter() - start


def scipy_best_time(problem, mesh, tol, max_nodes):
    return best_of_several(lambda: scipy_solve(problem, mesh, tol, max_nodes)[1])


def scipy_nodes(problem, sol):
    return problem.nodes(sol.x.size) if hasattr(problem, "nodes") else sol.x.size


def scipy_fixed(problem, target):
    def error_of(mesh):
        sol, _ = scipy_solve(problem, mesh, 1e3, mesh)
        return scipy_error(problem, sol) if sol.status == 0 else math.inf
    mesh, error, _ = smallest_passing(error_of, 5, 200_000, 4, target)
    if mesh is None:
        return None
    sol, _ = scipy_solve(problem, mesh, 1e3, mesh)
    setting = f"m = {mesh}" + (" per half" if hasattr(problem, "nodes") else "")
    return {"nodes": scipy_nodes(problem, sol), "error": error,
            "time": scipy_best_time(problem, mesh, 1e3, mesh), "setting": setting,
            "call": (mesh, 1e3, mesh), "mesh nodes": sol.x.size}


def scipy_adaptive(problem, target):
    for tol in ADAPTIVE_TOLERANCES:
        sol, _ = scipy_solve(problem, 10 if problem.states != 8 else 6, tol, 1_000_000)
        if sol.status != 0:
            continue
        error = scipy_error(problem, sol)
        if error <= target:
            mesh = 10 if problem.states != 8 else 6
            return {"nodes": scipy_nodes(problem, sol), "error": error,
                    "time": scipy_best_time(problem, mesh, tol, 1_000_000),
                    "setting": f"tol = {tol:.0e}", "call": (mesh, tol, 1_000_000),
                    "mesh nodes": sol.x.size}
    return None


def solve_once(index, mesh, tol, max_nodes):
    """The process that solve_bvp's whole-process time measures: problem INDEX defined, solved
    once from MESH equal nodes at TOL and MAX_NODES, its status and mesh nodes printed."""
    sol, _ = scipy_solve(make_problem(index), mesh, tol, max_nodes)
    print(sol.status, sol.x.size)


def timed_process(command):
    """(seconds, standard output) of COMMAND run from start to exit."""
    start = time.perf_counter()
    result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: exit {result.returncode}: "
                           f"{result.stderr.strip()}")
    return elapsed, result.stdout


IMPORT_ALONE = [sys.executable, "-c", "import numpy, scipy.integrate"]


def scipy_whole_process(problem, result):
    """solve_bvp at the setting of RESULT as a whole process: this script run again by this
    interpreter (it imports NumPy and SciPy, defines the problem and calls solve_bvp once, as
    the call measured in this process does), each run checked to end with the status and mesh
    of the call in this process; and, run in turn with it, the interpreter importing NumPy and
    SciPy's integrate alone. Nine runs of each (three where the first takes 1 s or more);
    {median, least, import median, import least} of their seconds from start to exit."""
    mesh, tol, max_nodes = result["call"]
    command = [sys.executable, os.path.abspath(__file__), "--solve-bvp-once", str(problem.index),
               str(mesh), repr(tol), str(max_nodes)]

    def solve():
        elapsed, output = timed_process(command)
        if output.split() != ["0", str(result["mesh nodes"])]:
            raise RuntimeError(f"{' '.join(command)}: status and mesh {output.strip()!r}, not "
                               f"0 and the call's {result['mesh nodes']}")
        return elapsed
    solves, imports = [solve()], [timed_process(IMPORT_ALONE)[0]]
    for _ in range(8 if solves[0] < 1 else 2):
        solves.append(solve())
        imports.append(timed_process(IMPORT_ALONE)[0])
    return {"median": statistics.median(solves), "least": min(solves),
            "import median": statistics.median(imports), "import least": min(imports)}


# ---------------------------------------------------------------------------------------------
# The runs

RULES = [  # label, MDL, arguments, order, least N, qiro.solve's keywords for the same rule;
           # --sparse before the dense path, which takes its N
    ("MDL 1 --sparse", 1, ["--sparse"], 2, 1, {"sparse": True}),
    ("MDL 2 --sparse", 2, ["--sparse"], 4, 3, {"sparse": True}),
    ("MDL 1 dense", 1, [], 2, 1, {"sparse": False}),
    ("MDL 2 dense", 2, [], 4, 3, {"sparse": False}),
    ("--order 6", 2, ["--order", "6"], 6, 5, {"order": 6}),
    ("--order 8", 2, ["--order", "8"], 8, 7, {"order": 8}),
]
IN_PROCESS = "qiro.solve, "  # the label of an in-process row: this, then the program rule's


def order_NT(problem, N):
    """NT, the order of the global system on N subintervals: (N + 1) R + T."""
    return (N + 1) * problem.R + problem.T


def qiro_rows(qiro, problem, target):
    """(label, result or None, note) of every program rule; a result holds nodes, error,
    time, setting, and MDL and N for the in-process rows."""
    rows, sparse_N = [], {}
    for label, MDL, arguments, order, least, _ in RULES:
        dense = not arguments
        if dense:
            N = sparse_N.get(MDL)
            if N is None:
                rows.append((label, None, f"no N: MDL {MDL} --sparse did not reach the "
                                          "target"))
                continue
            NT = order_NT(problem, N)
            if NT > DENSE_LARGEST_NT:
                rows.append((label, None, f"N = {N:,}: NT = {NT:,} above {DENSE_LARGEST_NT:,}, "
                                          "not run"))
                continue
            error = qiro.error(problem, arguments, MDL, N)
        else:
            least = max(least, getattr(problem, "least_N", 1))
            largest = (SPARSE_LARGEST_NT - problem.T) // problem.R - 1
            N, error, predicted = smallest_passing(
                lambda n: qiro.error(problem, arguments, MDL, n), least, largest, order, target)
            if predicted is not None:
                rows.append((label, None, f"needs about N = {predicted:,} by its order: NT = "
                                          f"{order_NT(problem, predicted):,} above "
                                          f"{SPARSE_LARGEST_NT:,}, not run"))
                continue
            if N is None:
                rows.append((label, None, f"not reached: the error stops at {error:.1e}"))
                continue
            if MDL in (1, 2) and arguments == ["--sparse"]:
                sparse_N[MDL] = N
        rows.append((label, {"nodes": N + 1, "error": error,
                             "time": qiro.best_time(problem, arguments, MDL, N),
                             "setting": f"N = {N:,}", "MDL": MDL, "N": N}, ""))
    return rows


def agrees_to_rounding(error, program_error):
    """Whether the in-process error is the program's to rounding: within 1e-3 of it, or both
    at the level of rounding."""
    return abs(error - program_error) <= 1e-3 * program_error + 1e-13


def in_process_rows(in_process, problem, program_rows):
    """(label, result, note) of qiro.solve at the rule and N of every program row that ran,
    with the error of the program's run beside its own (program_error)."""
    keywords_of = {label: keywords for label, _, _, _, _, keywords in RULES}
    rows = []
    for label, result, _ in program_rows:
        if result is None:
            continue
        MDL, N, keywords = result["MDL"], result["N"], keywords_of[label]
        error = in_process.error(problem, MDL, N, keywords)
        agrees = agrees_to_rounding(error, result["error"])
        if not agrees:
            print(f"  qiro.solve, {label}, N = {N}: error {error:.3e} against the program's "
                  f"{result['error']:.3e}", file=sys.stderr, flush=True)
        rows.append((IN_PROCESS + label, {
            "nodes": N + 1, "error": error, "program_error": result["error"],
            "time": in_process.best_time(problem, MDL, N, keywords),
            "setting": f"N = {N:,}" + ("" if agrees else
                                       f" (the program's error {result['error']:.1e})")}, ""))
    return rows


def empty_process_time():
    times = []
    for _ in range(20):
        start = time.perf_counter()
        subprocess.run(["/bin/true"], stdin=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return min(times)


def format_ratio(ratio):
    """A ratio to two decimals, or to two digits where it is below 0.1."""
    return f"{ratio:.2f}" if ratio >= 0.1 else f"{ratio:.2g}"


def format_ms(seconds):
    ms = seconds * 1e3
    return f"{ms:.3g}" if ms < 100 else f"{ms:,.0f}"


def rounding_table(qiro, problems, sizes):
    """Errors of --order 6 and 8 at the N of SIZES (doubling) until they stop falling."""
    lines = [f"| problem | order | errors at N = {', '.join(str(N) for N in sizes)} | "
             "smallest error |", "|---|---|---|---|"]
    for problem in problems:
        if problem.program == "qiro":  # the built-in problem: solved exactly from N = 5
            continue
        for order in (6, 8):
            errors = [qiro.error(problem, ["--order", str(order)], 2, N) for N in sizes]
            shown = ", ".join(f"{e:.1e}" for e in errors)
            lines.append(f"| {problem.name} | {order} | {shown} | {min(errors):.1e} |")
    return lines


def problem_table(problem, target, rows, fastest_scipy, empty):
    """The lines of one problem's table at one target."""
    lines = [f"\n### {problem.name}, error at most {target:.0e}\n",
             "| method | setting | nodes | error | time (ms) | above an empty process (ms) | "
             "time / solve_bvp's fastest |",
             "|---|---|---:|---:|---:|---:|---:|"]
    for label, result, note in rows:
        if result is None:
            lines.append(f"| {label} | {note} | | | | | |")
            continue
        ratio = f"{result['time'] / fastest_scipy:.2f}" if fastest_scipy else ""
        in_a_call = label.startswith(("solve_bvp", IN_PROCESS))
        above = "" if in_a_call else format_ms(max(result["time"] - empty, 0.0))
        lines.append(f"| {label} | {result['setting']} | {result['nodes']:,} | "
                     f"{result['error']:.1e} | {format_ms(result['time'])} | {above} | "
                     f"{ratio} |")
    return lines


def fastest_call(module_rows, target):
    """(label, result) of the fastest qiro.solve row whose error meets TARGET (each rule at its
    smallest N, the program's), or (None, None) where none does."""
    meeting = [(label, result) for label, result, _ in module_rows if result["error"] <= target]
    return min(meeting, key=lambda row: row[1]["time"], default=(None, None))


def headline_row(problem, target, program_rows, module_rows, fastest_scipy, process, empty,
                 module):
    """The headline's row of one problem at one target, or None where a side has nothing:
    qiro's fastest program run against FASTEST_SCIPY (solve_bvp's fastest setting) run as the
    whole PROCESS; qiro.solve at that run's rule and N and at its own fastest rule and N against
    the solve_bvp call; the program run against the call."""
    ran = [(label, result) for label, result, _ in program_rows if result]
    if not ran or fastest_scipy is None:
        return None
    label, best = min(ran, key=lambda row: row[1]["time"])
    call = fastest_scipy["time"]
    above = max(best["time"] - empty, 0.0)
    cells = [problem.name, f"{target:.0e}", f"{label}, {best['setting']}",
             format_ms(best["time"]), format_ms(above), fastest_scipy["setting"],
             format_ms(process["median"]), format_ratio(best["time"] / process["median"]),
             format_ms(call)]
    if module:
        same = dict((row[0], row[1]) for row in module_rows)[IN_PROCESS + label]
        cells += [format_ms(same["time"]), format_ratio(same["time"] / call)]
        own_label, own = fastest_call(module_rows, target)
        cells += ([f"{own_label[len(IN_PROCESS):]}, {own['setting']}", format_ms(own["time"]),
                   format_ratio(own["time"] / call)] if own else ["none meets the target", "",
                                                                 ""])
    cells += [format_ratio(best["time"] / call), format_ratio(above / call)]
    return "| " + " | ".join(cells) + " |"


def headline_text(module):
    """The lines above the headline: which of its columns compare what."""
    call = ("- Call against call: qiro.solve called in this process, at the rule and N of "
            "qiro's fastest program run and at its own fastest rule and N (the fastest of its "
            "rows below, each rule at its smallest N that meets the target, the program's), "
            "against the solve_bvp call at solve_bvp's fastest setting in this process; each "
            "the least of several calls. Columns call / call." if module else
            "- Call against call: left out with qiro.solve (see above).")
    return [
        "Each row takes qiro's fastest program run and solve_bvp's fastest setting (the faster "
        "call of its fixed mesh and its adaptive settings) at one problem and target, and "
        "compares them three ways:",
        "",
        "- Process against process: qiro's fastest program run, a whole process (start, "
        "input file, solve, report file, exit; the least of several runs), against solve_bvp "
        "at its fastest setting as a whole process (an interpreter that imports NumPy and "
        "SciPy, defines the problem, calls solve_bvp once and exits; the median of several "
        "runs). Column process / process.",
        call,
        "- Whole process against call: qiro's fastest program run against the solve_bvp call "
        "in this process, as the ratios in the tables of every rule and setting below give "
        "it; and the same run less an empty process against the call. Columns whole process "
        "/ call and "
        "above an empty process / call.",
    ]


def headline_header(module):
    process = ["problem", "target", "qiro's fastest program run", "time (ms)",
               "above an empty process (ms)", "solve_bvp's fastest",
               "solve_bvp's fastest as a whole process (ms)", "process / process",
               "solve_bvp call (ms)"]
    call = ["qiro.solve at the program run's rule and N (ms)", "call / call, same rule and N",
            "qiro.solve's fastest", "time (ms)", "call / call, qiro.solve's fastest"]
    whole = ["whole process / call", "above an empty process / call"]
    names = process + (call if module else []) + whole
    texts = {"problem", "target", "qiro's fastest program run", "solve_bvp's fastest",
             "qiro.solve's fastest"}
    return ["| " + " | ".join(names) + " |",
            "|" + "|".join("---" if name in texts else "---:" for name in names) + "|"]


def process_table(processes):
    """The lines of the table of solve_bvp's fastest setting as a whole process: PROCESSES
    holds (problem, target, fastest setting, process) of every headline row."""
    lines = ["| problem | target | solve_bvp's fastest | call (ms) | whole process, median (ms) "
             "| least (ms) | the import alone, median (ms) | least (ms) | median less the "
             "import alone's (ms) |",
             "|---|---|---|---:|---:|---:|---:|---:|---:|"]
    for problem, target, fastest_scipy, process in processes:
        lines.append(f"| {problem.name} | {target:.0e} | {fastest_scipy['setting']} | "
                     f"{format_ms(fastest_scipy['time'])} | {format_ms(process['median'])} | "
                     f"{format_ms(process['least'])} | {format_ms(process['import median'])} | "
                     f"{format_ms(process['import least'])} | "
                     f"{format_ms(process['median'] - process['import median'])} |")
    return lines


def largest_disagreement(module_rows):
    """Over every in-process row: the largest |error of qiro.solve - error of the program|,
    the largest such difference over the program's error, and whether every row agrees to
    rounding."""
    pairs = [(result["error"], result["program_error"]) for _, result, _ in module_rows]
    return (max((abs(a - b) for a, b in pairs), default=0.0),
            max((abs(a - b) / b for a, b in pairs if b > 0), default=0.0),
            all(agrees_to_rounding(a, b) for a, b in pairs))


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", help="the build folder (default: build next to "
                        "this script's folder)")
    parser.add_argument("output", nargs="?", help="the file written (default: "
                        "doc/cost-to-accuracy.md; with --small none)")
    parser.add_argument("--small", action="store_true", help="the built-in problem and the "
                        "forced oscillator at 1e-6 alone, the rounding table to N = 40")
    parser.add_argument("--solve-bvp-once", nargs=4, metavar=("PROBLEM", "MESH", "TOL",
                        "MAX_NODES"), help="solve problem number PROBLEM (0..5, as "
                        "BENCH_PROBLEMS counts) once by solve_bvp from MESH equal nodes at TOL "
                        "and MAX_NODES, print its status and mesh nodes and exit: the process "
                        "of solve_bvp's whole-process times")
    return parser.parse_args()


def main():
    started = time.perf_counter()
    options = arguments()
    if options.solve_bvp_once:
        index, mesh, tol, max_nodes = options.solve_bvp_once
        solve_once(int(index), int(mesh), float(tol), int(max_nodes))
        return
    indices, targets, sizes = range(len(PROBLEMS)), TARGETS, ROUNDING_N
    if options.small:
        indices, targets, sizes = SMALL_PROBLEMS, TARGETS[:1], ROUNDING_N[:3]
    if os.environ.get("BENCH_PROBLEMS"):  # a subset by index, for trying the script out
        indices = [int(i) for i in os.environ["BENCH_PROBLEMS"].split(",")]
    problems = [make_problem(index) for index in indices]
    build = os.path.abspath(options.build or os.path.join(SOURCE, "build"))
    output = options.output or (None if options.small
                                else os.path.join(SOURCE, "doc", "cost-to-accuracy.md"))
    qiro = Qiro(build)
    module, module_note = load_module(build)
    in_process = InProcess(module) if module else None
    loads = [os.getloadavg()[0]]
    empty = empty_process_time()
    body, headline, every_module_row, processes = [], [], [], []
    for problem in problems:
        for target in targets:
            print(f"{problem.name}, {target:.0e}", file=sys.stderr, flush=True)
            loads.append(os.getloadavg()[0])
            program_rows = qiro_rows(qiro, problem, target)
            module_rows = (in_process_rows(in_process, problem, program_rows) if in_process
                           else [])
            every_module_row += module_rows
            fixed = scipy_fixed(problem, target)
            adaptive = scipy_adaptive(problem, target)
            scipy_rows = [("solve_bvp fixed mesh", fixed, "" if fixed else "not reached"),
                          ("solve_bvp adaptive", adaptive, "" if adaptive else "not reached")]
            fastest_scipy = min((r for r in (fixed, adaptive) if r), default=None,
                                key=lambda result: result["time"])
            body += problem_table(problem, target, program_rows + module_rows + scipy_rows,
                                  fastest_scipy["time"] if fastest_scipy else None, empty)
            if fastest_scipy:
                process = scipy_whole_process(problem, fastest_scipy)
                processes.append((problem, target, fastest_scipy, process))
                row = headline_row(problem, target, program_rows, module_rows, fastest_scipy,
                                   process, empty, module)
                if row:
                    headline.append(row)
    print("rounding", file=sys.stderr, flush=True)
    loads.append(os.getloadavg()[0])
    rounding = rounding_table(qiro, problems, sizes)
    loads.append(os.getloadavg()[0])
    minutes = (time.perf_counter() - started) / 60
    import_medians = [process["import median"] for _, _, _, process in processes]
    import_range = (f"from {format_ms(min(import_medians))} to {format_ms(max(import_medians))} "
                    "ms, the medians of the rows of the table of solve_bvp as a whole process"
                    if import_medians else "no time here: no row reached the target")
    if module:
        difference, relative, all_agree = largest_disagreement(every_module_row)
        module_text = [
            "",
            "qiro.solve is qiro's Python module ([qiro from Python](python.md)) called in this "
            "process on the problem file's text (`src/problem_file/QIRO-PROBLEM.DAT`, "
            "`examples/*/QIRO-PROBLEM.DAT`; the beam's condition at (A + B)/2 written at the "
            "program's node N/2 rounded down, which is that point for even N), timed as "
            "solve_bvp is: the call alone, best of several. It runs at the rule and N of every "
            "program run (`sparse=` for MDL 1 and 2, dense and sparse; `order=` for `--order`): "
            "the same discrete problem, and the same error to rounding, its largest difference "
            f"from the program's at the same rule and N {difference:.1e} ({relative:.1e} of "
            "the error)"
            + (", every row within 1e-3 of the program's error or both at rounding." if all_agree
               else "; the rows marked with the program's error are further apart than "
               "rounding."),
            "",
            "The module poses the problem from its text, as `qiro-expr` does, where each program "
            "calls its compiled problem routine: where posing the text weighs (the heat chain, "
            "whose R equations the language expands and evaluates at every node), a call can "
            "cost more than a whole run of the program.",
        ]
    else:
        module_text = ["", f"The in-process rows and columns are left out: {module_note}."]
    lines = [
        "# Cost to accuracy: qiro against SciPy's solve_bvp",
        "",
        "Generated by `scripts/bench-vs-scipy.py` (do not edit by hand; run "
        "`/usr/bin/python3 scripts/bench-vs-scipy.py build` to measure again). All numbers "
        "below come from one run of the script"
        + (" in its small mode (`--small`)" if options.small else "")
        + f", which took {minutes:.1f} minutes.",
        "",
        f"Machine: {os.cpu_count()} processors, load average (1 minute) {loads[0]:.1f} at "
        f"the start, {loads[-1]:.1f} at the end, from {min(loads):.1f} to {max(loads):.1f} "
        "between the problems (shared with other work, so the times are upper bounds and the "
        f"ratios, taken in one run, are what to read); Python {platform.python_version()}, "
        f"SciPy {scipy.__version__}, NumPy {np.__version__}. An empty process (`/bin/true`) "
        f"started the same way takes {format_ms(empty)} ms: it is part of every time of a qiro "
        "program and of no solve_bvp call or qiro.solve time. The interpreter importing NumPy "
        f"and SciPy's integrate alone (`{' '.join(IMPORT_ALONE[:2])} \"{IMPORT_ALONE[2]}\"`) "
        f"takes {import_range}: it is part of every time of solve_bvp as a whole process.",
        "",
        "The error is the largest absolute difference from the closed form over every "
        "derivative qiro prints (orders 0..MORD(j) of every unknown) at every node; for "
        "solve_bvp the same derivatives at its mesh nodes. The time of a qiro program is the "
        "whole process (input, solve, report file), best of several; solve_bvp's the call "
        "alone, best of several, with vectorised functions and analytic Jacobians. solve_bvp "
        "as a whole process, at its fastest setting: this script run again by the same "
        "interpreter (`--solve-bvp-once`), which imports NumPy and SciPy (and the few standard "
        "modules of the script), defines the one problem with the same functions as the call "
        "in this process, calls solve_bvp once at that setting from the same mesh, and exits; "
        "from start to exit, the median of nine runs (three where a run takes 1 s or more), "
        "each checked to end with the call's status and mesh. qiro's N "
        "is the smallest that meets the target; the local-rule runs (--sparse, --order) "
        f"stop at NT = (N + 1) R + T <= {SPARSE_LARGEST_NT:,}, and are not run where the "
        "errors of coarser grids predict more by the rule's order; the dense path is run at "
        "the N that --sparse found (the same discrete problem), where NT <= "
        f"{DENSE_LARGEST_NT:,}. solve_bvp fixed mesh: the smallest equal mesh of m nodes, with "
        "a tolerance that never refines; adaptive: from 10 nodes, the largest tolerance of "
        "1e-3, 3e-4, 1e-4, ... that meets the target.",
    ] + module_text + [
        "",
        "## Headline: qiro's fastest rule against solve_bvp's fastest setting",
        "",
    ] + headline_text(module) + [""] + headline_header(module) + headline + [
        "",
        "## solve_bvp as a whole process",
        "",
        "solve_bvp's fastest setting of every headline row as a whole process, beside the call "
        "in this process, and the interpreter importing NumPy and SciPy's integrate alone, "
        "run in turn with it.",
        "",
    ] + process_table(processes) + ["", "## Every rule and setting"] + body + [
        "",
        "## Where rounding takes over for orders 6 and 8",
        "",
        "The largest error of --order 6 and --order 8 as N doubles (MDL 2 input, every "
        "derivative at every node):",
        "",
    ] + rounding + [""]
    text = "\n".join(lines)
    if output:
        with open(output, "w") as f:
            f.write(text)
    print(text)


if __name__ == "__main__":
    main()
