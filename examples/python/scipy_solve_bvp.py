"""The Sturm-Liouville example of SciPy's solve_bvp documentation in qiro's terms:
y'' + k^2 y = 0 on [0, 1] with y(0) = 0, y(1) = 0 and y'(0) = k. SciPy finds the eigenvalue k
as an unknown parameter, which makes its problem nonlinear; here k is given its value, 2 pi
(the one solve_bvp finds), and the two conditions at 0 pose a linear problem, whose solution
is y = sin(k x). (The documentation's other example, Bratu's y'' + exp(y) = 0, is solved by
Newton's method in scipy_bratu.py.)

With SciPy installed, solve_bvp's own solution of the documentation's problem is compared.
With --plot FILE the solution is drawn into FILE (matplotlib)."""

import sys

import numpy as np

import qiro

K = 2 * np.pi
PROBLEM = f"""
let k = {K!r}
equation 1:  y1'' + k^2*y1 = 0
condition 1: y1(A) = 0
condition 2: y1'(A) = k
"""

sol = qiro.solve(PROBLEM, interval=(0.0, 1.0), n=100)
print(f"qiro: largest error against sin(k x): {np.max(np.abs(sol.y[0][0] - np.sin(K * sol.x))):.3g}")
try:
    from scipy.integrate import solve_bvp
except ImportError:
    pass
else:
    def fun(x, y, p):
        return np.vstack((y[1], -p[0] ** 2 * y[0]))

    def bc(ya, yb, p):
        return np.array([ya[0], yb[0], ya[1] - p[0]])

    x = np.linspace(0, 1, 5)
    y = np.zeros((2, x.size))
    y[0, 1], y[0, 3] = 1, -1
    res = solve_bvp(fun, bc, x, y, p=[6])
    print(f"solve_bvp: k = {res.p[0]:.8f}; largest difference from qiro: "
          f"{np.max(np.abs(res.sol(sol.x)[0] - sol.y[0][0])):.3g}")
if "--plot" in sys.argv:
    sol.plot().savefig(sys.argv[sys.argv.index("--plot") + 1])
