"""A beam on an elastic foundation with the foundation's reaction as an unknown of order 0:
y1 = p, y2 = w, w'''' + p = 20 sin 2x, p = 4 w, whose solution is w = sin 2x, p = 4 sin 2x (the
example of examples/foundation_beam). The orders (0, 4) come from the equations. With
--plot FILE the solution is drawn into FILE (matplotlib)."""

import pathlib
import sys

import numpy as np

import qiro

PROBLEM = pathlib.Path(__file__).parents[1] / "foundation_beam" / "QIRO-PROBLEM.DAT"

sol = qiro.solve(PROBLEM, interval=(0.0, 1.0), n=20)
p, w = sol.y
print(f"orders {sol.orders}; largest error of w: {np.max(np.abs(w[0] - np.sin(2 * sol.x))):.3g}, "
      f"of p: {np.max(np.abs(p[0] - 4 * np.sin(2 * sol.x))):.3g}")
if "--plot" in sys.argv:
    sol.plot().savefig(sys.argv[sys.argv.index("--plot") + 1])
