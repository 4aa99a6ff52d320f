"""Heat along a chain of R cells, R chosen here (examples/heat_chain): the problem names R, so
its orders (one per cell) are given; kappa = aux[1]. The exact solution is
y[j] = cos(x + j*pi/R). Solved on the sparse path, as a large R or N would be. With --plot FILE
the solution is drawn into FILE (matplotlib)."""

import pathlib
import sys

import numpy as np

import qiro

PROBLEM = pathlib.Path(__file__).parents[1] / "heat_chain" / "QIRO-PROBLEM.DAT"
R = 10

sol = qiro.solve(PROBLEM, interval=(0.0, 1.0), n=200, orders=[1] * R, aux=[1] + [0] * (R - 1),
                 sparse=True)
error = max(np.max(np.abs(y[0] - np.cos(sol.x + j * np.pi / R)))
            for j, y in enumerate(sol.y, start=1))
print(f"{R} cells, largest error of the temperatures: {error:.3g}")
if "--plot" in sys.argv:
    sol.plot().savefig(sys.argv[sys.argv.index("--plot") + 1])
