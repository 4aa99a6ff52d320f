"""order=: the local rules of order P (--order) from Python. Against the closed forms of two
examples, orders 6 and 8 reach at N = 20 errors that orders 2 and 4 do not, and show their
orders as N doubles; orders 2 and 4 are the rules of MDL 1 and 2, bit for bit; the estimate is
Richardson's with p = P; on the table form, on meshes of their own (tolerance) and by Newton's
method the numbers are those of qiro-expr --order; arguments are refused as the program
refuses them, with its messages (doc/orders.md)."""

import math

import numpy as np
import pytest

import qiro
from conftest import (SOURCE_DIR, assert_solution_is_the_csvs, csv_rows, message_of,
                      run_qiro_expr, write_input)

# The forced oscillator of examples/forced_oscillator on [0, 2]: y = (1 + x) sin x.
OSCILLATOR = """equation 1:  y1'' + y1 = 2*cos(x)
condition 1: y1(A) + y1'(A) = (2 + A)*sin(A) + (1 + A)*cos(A)
condition 2: y1(B) = (1 + B)*sin(B)
"""


def oscillator_exact(x):
    """y, y' and y'' of (1 + x) sin x."""
    return [np.array([(1 + x) * np.sin(x), np.sin(x) + (1 + x) * np.cos(x),
                      2 * np.cos(x) - (1 + x) * np.sin(x)])]


def beam_exact(x):
    """The beam of examples/foundation_beam: p = 4 sin 2x, w = sin 2x and its derivatives."""
    s, c = np.sin(2 * x), np.cos(2 * x)
    return [np.array([4 * s]), np.array([s, 2 * c, -4 * s, -8 * c, 16 * s])]


# problem, interval, orders (MORD), the closed form.
EXAMPLES = {
    "oscillator": (OSCILLATOR, (0.0, 2.0), [2], oscillator_exact),
    "beam": (SOURCE_DIR / "examples" / "foundation_beam" / "QIRO-PROBLEM.DAT", (0.0, 1.0),
             [0, 4], beam_exact),
}


def largest_error(example, n, **arguments):
    """The largest error of every derivative of every unknown at every node."""
    problem, interval, orders, exact = EXAMPLES[example]
    sol = qiro.solve(problem, interval, n, orders=orders, **arguments)
    return max(np.max(np.abs(y - e)) for y, e in zip(sol.y, exact(sol.x)))


@pytest.mark.parametrize("example", EXAMPLES)
def test_orders_6_and_8_reach_errors_the_lower_orders_do_not(example):
    # The beam's condition 3 lies at the middle node, an interior node of every rule.
    errors = {P: largest_error(example, 20, order=P, rule=1 if P == 2 else 2) for P in (2, 4, 6, 8)}
    # Each order two above the last: at least (N/2)^2 = 100 times less error at N = 20.
    for lower, higher in ((2, 4), (4, 6), (6, 8)):
        assert errors[higher] < errors[lower] / 100, errors
    assert errors[6] < 1e-7 < errors[4]
    assert errors[8] < 1e-9 < errors[6]


@pytest.mark.parametrize("P", [6, 8])
def test_orders_6_and_8_show_their_orders(P):
    # From N = 20 to 40 on the oscillator, before rounding (near 1e-13 there) takes over.
    observed = math.log2(largest_error("oscillator", 20, order=P) /
                         largest_error("oscillator", 40, order=P))
    assert abs(observed - P) < 0.4


@pytest.mark.parametrize("P, MDL", [(2, 1), (4, 2)])
def test_orders_2_and_4_are_the_rules_of_mdl_1_and_2(P, MDL):
    sparse = qiro.solve(OSCILLATOR, (0.0, 2.0), 20, rule=MDL, sparse=True, report=True)
    for rule in (1, 2):
        ordered = qiro.solve(OSCILLATOR, (0.0, 2.0), 20, rule=rule, order=P, report=True)
        assert np.array_equal(ordered.y[0], sparse.y[0])
        # The rule is echoed in the report's header as given; the numbers are order P's.
        assert (ordered.report == sparse.report) == (rule == MDL)


def test_the_estimate_is_richardsons_with_p_equal_to_the_order():
    P, N = 6, 40
    fine = qiro.solve(OSCILLATOR, (0.0, 2.0), N, order=P, estimate=True)
    half = qiro.solve(OSCILLATOR, (0.0, 2.0), N // 2, order=P)
    differences = np.max(np.abs(fine.y[0][:, ::2] - half.y[0]), axis=1)
    assert list(fine.estimate["estimated_max_error"]) == list(differences / (2.0**P - 1))
    assert np.all(np.abs(fine.estimate["observed_order"] - P) < 0.5)
    # Order 8 needs N/2 >= 7 on the coarser grid: at N = 12 there is no estimate.
    small = qiro.solve(OSCILLATOR, (0.0, 2.0), 12, order=8, estimate=True)
    assert list(small.estimate["flag"]) == ["small"] * 3
    assert np.all(np.isnan(small.estimate["estimated_max_error"]))


def oscillator_tables(N, A=0.0, B=2.0):
    """y'' + y = 2 cos x, y(A) = 0, y(B) = (1 + B) sin B as the tables of doc/python.md."""
    x = np.arange(N + 1) * (B - A) / N + A
    KEQ = np.zeros((1, 1, 3), dtype=np.int32)
    KEQ[0, 0, [0, 2]] = 1
    return dict(KEQ=KEQ, PEQ=np.ones((1, 1, 3, N + 1)),
                FEQ=np.array([[2 * math.cos(v) for v in x]]),
                BCODE=np.array([[0.08888888], [1.08888888]]), BNODE=np.zeros((2, 1), np.int32),
                BCOEF=np.ones((2, 1, 3)), BVAL=np.array([0.0, (1 + B) * math.sin(B)]))


def test_the_table_form_takes_the_order():
    N = 20
    tables = oscillator_tables(N)
    sparse = qiro.solve(tables, (0.0, 2.0), N, sparse=True)
    assert np.array_equal(qiro.solve(tables, (0.0, 2.0), N, order=4).y[0], sparse.y[0])
    errors = {P: np.max(np.abs(qiro.solve(tables, (0.0, 2.0), N, order=P).y[0][0] -
                               oscillator_exact(sparse.x)[0][0])) for P in (4, 6, 8)}
    assert errors[8] < errors[6] / 100 < errors[4] / 10_000


# The boundary layer of tests/python/test_tolerance.py and Bratu's problem of
# tests/python/test_nonlinear.py: problem text, N, MDL, P, program options, qiro.solve's.
ON_OTHER_PATHS = {
    "meshes": ("let eps = 1e-3\nequation 1: eps*y1'' + y1' = 0\n"
               "condition 1: y1(A) = 0\ncondition 2: y1(B) = 1\n", 10, 2, 6,
               ["--tolerance", "1e-6"], dict(tolerance=1e-6)),
    "newton": ("equation 1: y1'' + exp(y1) = 0\ncondition 1: y1(A) = 0\n"
               "condition 2: y1(B) = 0\n", 40, 1, 8, [], {}),
}


@pytest.mark.parametrize("path", ON_OTHER_PATHS)
def test_on_meshes_and_by_newtons_method_the_numbers_are_the_programs(path, run_dir):
    text, N, MDL, P, options, arguments = ON_OTHER_PATHS[path]
    run_dir.joinpath("QIRO-PROBLEM.DAT").write_text(text)
    write_input(run_dir, dict(R=1, T=2, MPT=2, MDL=MDL, N=N, A=0.0, B=1.0, MORD=[2], MAUX=[0]))
    program = run_qiro_expr(run_dir, "--order", str(P), *options, "--csv", "s.csv",
                            "--estimate", "e.csv")
    assert program.returncode == 0, program.stderr
    sol = qiro.solve(text, (0.0, 1.0), N, rule=MDL, order=P, report=True, estimate=True,
                     **arguments)
    assert_solution_is_the_csvs(sol, run_dir / "s.csv")
    assert sol.report.encode() == (run_dir / "QIRO-OUTPUT.DAT").read_bytes()
    estimate = [(int(u), int(k), float(e).hex(), flag) for u, k, _, e, _, flag in
                csv_rows(run_dir / "e.csv")]
    assert estimate == [(int(r["unknown"]), int(r["order"]), float(r["estimated_max_error"]).hex(),
                         r["flag"]) for r in sol.estimate]


# The program's options and N, and its message; qiro.solve's arguments and n, and its message:
# the program's, with the argument's name for the option's (doc/orders.md), except for the
# rule, whose message is the module's own.
REFUSED = [
    (["--order", "7"], 20, "--order 7: the order must be 2, 4, 6, 8 or 10",
     dict(order=7), 20, "order 7: the order must be 2, 4, 6, 8 or 10"),
    (["--order", "0"], 20, "--order 0: the order must be 2, 4, 6, 8 or 10",
     dict(order=0), 20, "order 0: the order must be 2, 4, 6, 8 or 10"),
    (["--order", "12"], 20, "--order 12: the order must be 2, 4, 6, 8 or 10",
     dict(order=12), 20, "order 12: the order must be 2, 4, 6, 8 or 10"),
    (["--order", "8"], 6, "order 8 needs n of at least 7",
     dict(order=8), 6, "order 8 needs n of at least 7"),
    (["--order", "10", "--tolerance", "1e-6"], 20,
     "--tolerance needs an order below 10: its estimate compares with the rules of the next order",
     dict(order=10, tolerance=1e-6), 20,
     "tolerance needs an order below 10: its estimate compares with the rules of the next order"),
    # The rule (MDL) is checked as always.
    (["--order", "2"], 2, "mdl 2 needs n of at least 3",
     dict(order=2), 2, "n must be at least 1, and at least 3 for rule 2"),
]


@pytest.mark.parametrize("options, N, program_message, arguments, n, message", REFUSED)
def test_arguments_are_refused_as_the_program_refuses_them(options, N, program_message,
                                                           arguments, n, message, run_dir):
    run_dir.joinpath("QIRO-PROBLEM.DAT").write_text(OSCILLATOR)
    write_input(run_dir, dict(R=1, T=2, MPT=2, MDL=2, N=N, A=0.0, B=2.0, MORD=[2], MAUX=[0]))
    program = run_qiro_expr(run_dir, *options)
    assert program.returncode == 2
    assert program_message in message_of(program.stderr.decode())
    with pytest.raises(ValueError) as raised:
        qiro.solve(OSCILLATOR, (0.0, 2.0), n, **arguments)
    assert str(raised.value) == message


@pytest.mark.parametrize("order", [6.0, "6", True])
def test_an_order_that_is_no_integer(order):
    with pytest.raises(TypeError, match="order must be an integer"):
        qiro.solve(OSCILLATOR, (0.0, 2.0), 20, order=order)
