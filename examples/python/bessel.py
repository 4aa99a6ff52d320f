"""Bessel's equation x^2 y'' + x y' + (x^2 - nu^2) y = 0 on [2, 11] with y(A) = 1 and y'(B) from
the exact solution (examples/bessel), nu = aux[1] = 1. With SciPy installed, the solution is
checked against the cylinder function built from scipy.special. With --plot FILE the solution
is drawn into FILE (matplotlib)."""

import pathlib
import sys

import numpy as np

import qiro

PROBLEM = pathlib.Path(__file__).parents[1] / "bessel" / "QIRO-PROBLEM.DAT"
A, B, NU = 2.0, 11.0, 1

sol = qiro.solve(PROBLEM, interval=(A, B), n=200, aux=[NU])
try:
    from scipy.special import jv, jvp, yv, yvp
except ImportError:
    print(f"y(B) = {sol.y[0][0, -1]:.10g}")
else:
    exact = np.pi * A / 2 * (yvp(NU, A) * jv(NU, sol.x) - jvp(NU, A) * yv(NU, sol.x))
    print(f"largest error of y: {np.max(np.abs(sol.y[0][0] - exact)):.3g}")
if "--plot" in sys.argv:
    sol.plot().savefig(sys.argv[sys.argv.index("--plot") + 1])
