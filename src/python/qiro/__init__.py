"""qiro: linear boundary value problems for systems of ODEs of mixed orders, solved by integral
collocation in the process, with NumPy arrays in and out.

    import qiro
    sol = qiro.solve('''
        equation 1: y1'' + y1 = 2*cos(x)
        condition 1: y1(A) = 0
        condition 2: y1(B) = (1 + B)*sin(B)
    ''', interval=(0.0, 1.5), n=200)
    sol.x      # the nodes, shape (N+1,)
    sol.y[0]   # unknown 1, shape (MORD(1)+1, N+1): row k is derivative k
    sol(0.7)   # every derivative of every unknown at 0.7, interpolated between the nodes

doc/python.md describes every argument.
"""

import os
from collections.abc import Mapping

import numpy as np

from . import _core
from ._errors import ConvergenceError, Error, ProblemError, SingularError, StorageError

__all__ = ["solve", "Solution", "Error", "ProblemError", "SingularError", "StorageError",
           "ConvergenceError", "TABLE_NAMES", "RULE_ORDERS"]

# The tables of a problem given as arrays, as the problem routine PROBDEF writes them.
TABLE_NAMES = ("KEQ", "PEQ", "FEQ", "BCODE", "BNODE", "BCOEF", "BVAL")

# The orders of the local rules that order= takes (--order): 2, 4, 6, 8, 10.
RULE_ORDERS = _core.RULE_ORDERS

# The fields of Solution.estimate, one row per derivative of each unknown (as --estimate).
ESTIMATE_DTYPE = np.dtype([("unknown", np.int32), ("order", np.int32),
                           ("max_abs_value", np.float64), ("estimated_max_error", np.float64),
                           ("observed_order", np.float64), ("flag", "U32")])


class Solution:
    """The solution on the nodes of the interval.

    x         the nodes, (N+1,)
    y         one array per unknown j, (MORD(j)+1, N+1): y[j-1][k, l] is derivative k at node l
    orders    MORD, a tuple
    estimate  the error estimate (structured array, ESTIMATE_DTYPE) when asked for, else None
    report    the report's text (what QIRO-OUTPUT.DAT holds) when asked for, else None
    tables    the listing of every table entry set (what --tables writes) when asked for

    sol(x) gives every derivative of every unknown at the abscissas x (a number or an array,
    each in [A, B]), interpolated between the nodes as --at interpolates them.
    """

    def __init__(self, x, y, orders, estimate, report, tables):
        self.x = x
        self.y = y
        self.orders = tuple(orders)
        self.estimate = estimate
        self.report = report
        self.tables = tables

    def __call__(self, x):
        """Every derivative of every unknown at x, interpolated between the nodes sol.x by
        two-point Hermite interpolation (what --at writes): one array per unknown j, of the
        shape (MORD(j)+1,) + shape(x), row k derivative k; at a node, the node's values.
        Raises ValueError for a point outside [A, B]."""
        points = np.asarray(x, dtype=np.float64)
        return _core.interpolate(self.x, self.y, points)

    def __repr__(self):
        return (f"<qiro.Solution: {len(self.y)} unknowns of orders {self.orders}, "
                f"{len(self.x)} nodes on [{self.x[0]!r}, {self.x[-1]!r}]>")

    def plot(self, figure=None):
        """Draws the solution with matplotlib: a panel per unknown, a curve per derivative
        with a marker at every node, the values as they are. Returns the figure."""
        import matplotlib.pyplot as plt

        if figure is None:
            figure = plt.figure(figsize=(7, 2.5 * len(self.y)))
        axes = figure.subplots(len(self.y), 1, sharex=True, squeeze=False)[:, 0]
        marker = "o" if len(self.x) <= 101 else None
        for j, (panel, values) in enumerate(zip(axes, self.y), start=1):
            for k, row in enumerate(values):
                panel.plot(self.x, row, marker=marker, markersize=3,
                           label=f"y{j}" + "'" * k)
            panel.set_ylabel(f"y{j}")
            panel.grid(True, alpha=0.3)
            panel.legend(loc="best", fontsize="small")
        axes[-1].set_xlabel("x")
        return figure


def _problem_text(problem):
    """The text of PROBLEM: a path (os.PathLike, or a one-line string naming a file) is read."""
    if isinstance(problem, os.PathLike):
        with open(problem, encoding="utf-8") as file:
            return file.read()
    if "\n" not in problem and os.path.isfile(problem):
        with open(problem, encoding="utf-8") as file:
            return file.read()
    return problem


def _int_list(name, values):
    values = list(values)
    for value in values:
        if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, np.integer)):
            raise TypeError(f"{name} must hold integers, not {type(value).__name__}")
    return [int(value) for value in values]


def _check_run(n, rule, orders, order=0):
    if isinstance(n, bool) or not isinstance(n, (int, np.integer)):
        raise TypeError(f"n must be an integer, not {type(n).__name__}")
    if rule not in (1, 2):
        raise ValueError("rule must be 1 (trapezoidal) or 2 (cubic)")
    if n < 1 or (rule == 2 and n < 3):
        raise ValueError("n must be at least 1, and at least 3 for rule 2")
    if n > 2**31 - 2:
        raise ValueError("n must be below 2147483647")
    if not 1 <= len(orders) <= 100:
        raise ValueError("the problem must have 1 to 100 unknowns")
    if min(orders) < 0:
        raise ValueError("the orders must not be negative")
    if sum(orders) > 100:
        raise ValueError("the orders must add up to at most 100 (the number of conditions)")
    if order and n < order - 1:
        raise ValueError(f"order {order} needs n of at least {order - 1}")


def _rule_order(order, tolerance):
    """The order of the local rules as the solver takes them (0: the rule that rule names),
    checked as --order is: one of RULE_ORDERS, and below the largest with a tolerance, whose
    estimate compares with the rules of the next order."""
    if order is None:
        return 0
    if isinstance(order, (bool, np.bool_)) or not isinstance(order, (int, np.integer)):
        raise TypeError(f"order must be an integer, not {type(order).__name__}")
    if order not in RULE_ORDERS:
        *lower, largest = RULE_ORDERS
        raise ValueError(f"order {order}: the order must be "
                         f"{', '.join(map(str, lower))} or {largest}")
    if tolerance and order == RULE_ORDERS[-1]:
        raise ValueError(f"tolerance needs an order below {order}: its estimate compares with "
                         "the rules of the next order")
    return int(order)


def _table_arrays(problem):
    missing = [name for name in TABLE_NAMES if name not in problem]
    if missing:
        raise ValueError("a problem given as tables needs " + ", ".join(missing))
    arrays = {}
    for name in TABLE_NAMES:
        array = np.asarray(problem[name])
        integer = name in ("KEQ", "BNODE")
        if integer and array.dtype.kind not in "iub":
            raise TypeError(f"{name} must be an integer array, not {array.dtype}")
        if not integer and array.dtype.kind not in "iuf":
            raise TypeError(f"{name} must be a real array, not {array.dtype}")
        arrays[name] = array
    return arrays


def _orders_of_keq(keq):
    """MORD(j): the highest order k with KEQ(i,j,k) = 1 for some equation i."""
    flagged = np.asarray(keq) == 1
    return [int(np.flatnonzero(flagged[:, j, :].any(axis=0)).max(initial=0))
            for j in range(flagged.shape[1])]


def solve(problem, interval, n, rule=2, orders=None, aux=(), sparse=False, estimate=False,
          tables=False, report=False, threads=None, print_level=None, tolerance=None,
          max_nodes=None, guess=None, newton_tol=1e-10, newton_max=50, order=None):
    """Solves a boundary value problem on N = n subintervals of interval = (A, B); a
    nonlinear problem text by Newton's method, as qiro-expr solves it.

    problem      the problem in the problem-file language (a string, or a path), or a mapping
                 of the tables KEQ, PEQ, FEQ, BCODE, BNODE, BCOEF, BVAL as NumPy arrays
    rule         MDL: 1 the trapezoidal rule, 2 the cubic rule
    orders       MORD, the highest derivative order of each unknown; derived from the
                 equations (or from KEQ) when None
    aux          MAUX, one integer per equation (aux[j] in the problem text); zeros when empty
    sparse       solve through the sparse system of the local rules (--sparse)
    order        the order P of the local rules, one of RULE_ORDERS (--order; implies
                 sparse): the rule of each subinterval integrates the polynomial through P
                 neighbouring nodes, and the error falls as H^P; n must be at least P-1.
                 rule is checked and echoed in the report as always; estimate takes p = P.
                 None: the rule that rule names
    estimate     estimate the error from solves on N/2 and N/4 (--estimate; problem text only)
    tables       list every table entry set (--tables; problem text only)
    report       write the report's text into Solution.report
    threads      the number of threads of the solve; None: as the program chooses
    print_level  MPT of the report; None: every derivative
    tolerance    solve on meshes of their own, refined until the estimated error of every
                 printed derivative at every node is at most tolerance*(1 + |value|)
                 (--tolerance; problem text only); sol.x are then the last mesh's nodes
    max_nodes    the most nodes of those meshes (--max-nodes); None: 1,000,000
    guess        the first iterate of a nonlinear problem instead of its own guesses
                 (--guess): the path of a CSV file that --csv wrote, or a Solution, or a
                 pair (x, y) of nodes and one array per unknown shaped like Solution.y
    newton_tol   the tolerance of Newton's scaled correction (--newton-tol)
    newton_max   the most linear solves of Newton's method (--newton-max)
    Raises ProblemError, SingularError, StorageError (all qiro.Error), ValueError and
    TypeError for arguments outside what the solver takes, and qiro.Error with the program's
    message for a tolerance not met within max_nodes, qiro.ConvergenceError with the
    program's message when Newton's method stops without a solution.
    """
    A, B = (float(end) for end in interval)
    threads = 0 if threads is None else int(threads)
    if threads < 0:
        raise ValueError("threads must be positive, or None")
    tolerance, max_nodes = _mesh_control(tolerance, max_nodes)
    order = _rule_order(order, tolerance)
    newton = _newton_control(newton_tol, newton_max)
    if isinstance(problem, Mapping):
        if guess is not None:
            raise ValueError("guess needs the problem as text")
        if estimate or tables:
            raise ValueError("estimate and tables need the problem as text")
        if tolerance:
            raise ValueError("tolerance needs the problem as text: tables are posed on the "
                             "N equal subintervals alone, not on the meshes it chooses")
        arrays = _table_arrays(problem)
        orders = _orders_of_keq(arrays["KEQ"]) if orders is None else _int_list("orders", orders)
        _check_run(n, rule, orders, order)
        MPT = max(max(orders), 1) if print_level is None else int(print_level)
        x, y, rows, text, listing, seconds = _core.solve_tables(
            *(arrays[name] for name in TABLE_NAMES), A, B, int(n), rule, orders, bool(sparse),
            order, bool(report), MPT, threads)
    else:
        source = _problem_text(problem)
        aux = _int_list("aux", aux)
        _check_run(n, rule, [0])
        if orders is None:
            orders = _derived_orders(source, A, B, int(n), aux)
        orders = _int_list("orders", orders)
        _check_run(n, rule, orders, order)
        if aux and len(aux) != len(orders):
            raise ValueError(f"aux must hold one integer per equation, {len(orders)}")
        aux = aux or [0] * len(orders)
        MPT = max(max(orders), 1) if print_level is None else int(print_level)
        x, y, rows, text, listing, seconds = _core.solve_text(
            source, A, B, int(n), rule, orders, aux, bool(sparse), order, bool(estimate),
            bool(tables), bool(report), MPT, threads, tolerance, max_nodes, *newton,
            *_guess_arguments(guess))
    if rows is not None:
        rows = np.array(rows, dtype=ESTIMATE_DTYPE)
    solution = Solution(x, y, orders, rows, text, listing)
    # The seconds of the solver's own stages (posing, assembly, solve, recovery), for
    # scripts/bench-python.py.
    solution._core_seconds = seconds
    return solution


def _mesh_control(tolerance, max_nodes):
    """The tolerance (0.0 for none) and the bound of the nodes (None: the solver's own), as
    the solver takes them."""
    if tolerance is None:
        if max_nodes is not None:
            raise ValueError("max_nodes needs tolerance")
        return 0.0, None
    tolerance = float(tolerance)
    if not (np.isfinite(tolerance) and tolerance > 0):
        raise ValueError("the tolerance must be a positive number")
    if max_nodes is None:
        return tolerance, None
    if isinstance(max_nodes, bool) or not isinstance(max_nodes, (int, np.integer)):
        raise TypeError(f"max_nodes must be an integer, not {type(max_nodes).__name__}")
    if not 2 <= max_nodes <= 2**31:
        raise ValueError("max_nodes must be a whole number from 2 to 2147483648")
    return tolerance, int(max_nodes)


def _derived_orders(source, A, B, n, aux):
    if len(aux) > 100:
        raise ValueError("aux must hold at most 100 integers")
    try:
        return _core.derive_orders(source, A, B, n, aux)
    except ProblemError as error:
        if str(error).endswith(("unknown name 'R'", "unknown name 'T'")):
            raise ProblemError(str(error) + " (a problem that names R or T needs orders=)") \
                from None
        raise


def _newton_control(newton_tol, newton_max):
    """The tolerance and the most iterations of Newton's method, as the solver takes them."""
    newton_tol = float(newton_tol)
    if not (np.isfinite(newton_tol) and newton_tol > 0):
        raise ValueError("newton_tol must be a positive number")
    if isinstance(newton_max, bool) or not isinstance(newton_max, (int, np.integer)):
        raise TypeError(f"newton_max must be an integer, not {type(newton_max).__name__}")
    if not 1 <= newton_max <= 2**31 - 1:
        raise ValueError("newton_max must be a whole number from 1 to 2147483647")
    return newton_tol, int(newton_max)


def _guess_arguments(guess):
    """(guess_file, guess_x, guess_y) of GUESS: a path, a Solution or a pair (x, y)."""
    if guess is None:
        return None, None, None
    if isinstance(guess, (str, os.PathLike)):
        return os.fspath(guess), None, None
    x, y = (guess.x, guess.y) if isinstance(guess, Solution) else guess
    return None, np.asarray(x, dtype=np.float64), [np.asarray(row, dtype=np.float64) for row in y]
