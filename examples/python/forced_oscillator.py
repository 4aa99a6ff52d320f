"""The forced oscillator y'' + y = 2 cos x on [0, 2] with y(A) + y'(A) and y(B) given, whose
solution is y = (1 + x) sin x: the example of examples/forced_oscillator, solved from Python.
With --plot FILE the solution is drawn into FILE (matplotlib)."""

import pathlib
import sys

import numpy as np

import qiro

PROBLEM = pathlib.Path(__file__).parents[1] / "forced_oscillator" / "QIRO-PROBLEM.DAT"

sol = qiro.solve(PROBLEM, interval=(0.0, 2.0), n=20, rule=2, estimate=True)
exact = (1 + sol.x) * np.sin(sol.x)
print(f"largest error of y: {np.max(np.abs(sol.y[0][0] - exact)):.3g}, "
      f"estimated: {sol.estimate['estimated_max_error'][0]:.3g}")
if "--plot" in sys.argv:
    sol.plot().savefig(sys.argv[sys.argv.index("--plot") + 1])
