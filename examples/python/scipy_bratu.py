"""Bratu's example of SciPy's solve_bvp documentation in qiro's terms: y'' + exp(y) = 0 on
[0, 1] with y(0) = y(1) = 0. The problem is nonlinear and has two solutions; SciPy reaches
them from the starting values y = 0 and y = 3, qiro from its zero guess and from a guess of
its own, y = 16 x (1 - x) (a parabola near the upper solution). Both are compared with the
closed form y = -2 ln(cosh((x - 1/2) theta/2) / cosh(theta/4)), theta = sqrt(2) cosh(theta/4).

With SciPy installed, solve_bvp's own solutions of the documentation's problem are compared.
With --plot FILE the upper solution is drawn into FILE (matplotlib)."""

import math
import sys

import numpy as np

import qiro

PROBLEM = """
equation 1:  y1'' + exp(y1) = 0
condition 1: y1(A) = 0
condition 2: y1(B) = 0
"""
UPPER_GUESS = "guess y1 = 16*x*(1 - x)\n"


def theta_of(start):
    """A root of theta = sqrt(2) cosh(theta/4), by Newton's method from START."""
    theta = start
    for _ in range(50):
        f = theta - math.sqrt(2) * math.cosh(theta / 4)
        theta -= f / (1 - math.sqrt(2) * math.sinh(theta / 4) / 4)
    return theta


def exact(theta, x):
    return -2 * np.log(np.cosh((x - 0.5) * theta / 2) / math.cosh(theta / 4))


lower = qiro.solve(PROBLEM, interval=(0.0, 1.0), n=100)
upper = qiro.solve(PROBLEM + UPPER_GUESS, interval=(0.0, 1.0), n=100)
for name, sol, theta in (("lower", lower, theta_of(1.0)), ("upper", upper, theta_of(11.0))):
    error = np.max(np.abs(sol.y[0][0] - exact(theta, sol.x)))
    print(f"qiro, {name} solution: y(1/2) = {sol(0.5)[0][0]:.8f}; largest error against the "
          f"closed form: {error:.3g}")
try:
    from scipy.integrate import solve_bvp
except ImportError:
    pass
else:
    def fun(x, y):
        return np.vstack((y[1], -np.exp(y[0])))

    def bc(ya, yb):
        return np.array([ya[0], yb[0]])

    x = np.linspace(0, 1, 5)
    for name, sol, start in (("lower", lower, 0.0), ("upper", upper, 3.0)):
        res = solve_bvp(fun, bc, x, np.vstack((np.full(x.size, start), np.zeros(x.size))))
        print(f"solve_bvp, {name} solution: largest difference from qiro: "
              f"{np.max(np.abs(res.sol(sol.x)[0] - sol.y[0][0])):.3g}")
if "--plot" in sys.argv:
    upper.plot().savefig(sys.argv[sys.argv.index("--plot") + 1])
