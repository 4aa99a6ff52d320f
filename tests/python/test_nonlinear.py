"""Nonlinear problem texts solved by Newton's method from Python: Bratu's problem
y'' + lambda*exp(y) = 0, y(0) = y(1) = 0 at lambda = 1 on both branches against its closed
form y = -2 ln(cosh((x - 1/2) theta/2) / cosh(theta/4)), theta = sqrt(2 lambda) cosh(theta/4);
no solution beyond the turning point (lambda = 4); the solution bit for bit as qiro-expr --csv
writes it, and --csv's file as a guess."""

import math

import numpy as np
import pytest
from scipy.optimize import brentq

import qiro
from conftest import csv_rows, message_of, run_qiro_expr, write_input

BRATU = """let lambda = {lam}
equation 1: y1'' + lambda*exp(y1) = 0
condition 1: y1(A) = 0
condition 2: y1(B) = 0
"""


def theta_roots(lam):
    """The two roots theta of theta = sqrt(2 lambda) cosh(theta/4), bracketed apart by the
    minimum of theta - sqrt(2 lambda) cosh(theta/4) (at sinh(theta/4) = 4/sqrt(2 lambda))."""
    f = lambda t: t - math.sqrt(2 * lam) * math.cosh(t / 4)
    split = 4 * math.asinh(4 / math.sqrt(2 * lam))
    return brentq(f, 0.0, split), brentq(f, split, 50.0)


def bratu(theta, x):
    """y, y' and y'' of the closed form."""
    u = (x - 0.5) * theta / 2
    y = -2 * np.log(np.cosh(u) / math.cosh(theta / 4))
    dy = -theta * np.tanh(u)
    return y, dy, -theta**2 / 2 / np.cosh(u) ** 2


def upper_guess(x):
    return x, [np.vstack([16 * x * (1 - x), 16 - 32 * x, np.full_like(x, -32.0)])]


@pytest.mark.parametrize("branch", ["lower", "upper"])
@pytest.mark.parametrize("sparse", [False, True])
def test_bratu_both_branches_meet_the_closed_form(branch, sparse):
    lower, upper = theta_roots(1.0)
    x = np.linspace(0.0, 1.0, 81)
    guess = upper_guess(x) if branch == "upper" else None
    theta = upper if branch == "upper" else lower
    errors = []
    for n in (40, 160):
        sol = qiro.solve(BRATU.format(lam=1), (0.0, 1.0), n, guess=guess, sparse=sparse)
        exact = bratu(theta, sol.x)
        errors.append(max(np.max(np.abs(sol.y[0][k] - exact[k])) / np.max(np.abs(exact[k]))
                          for k in range(3)))
    assert errors[1] < (2e-8 if branch == "lower" else 2e-5)
    # The cubic rule: four times the nodes, about 4^4 = 256 times less error.
    assert errors[0] / errors[1] > 100


def test_bratu_on_meshes_meets_its_tolerance():
    lower, _ = theta_roots(1.0)
    sol = qiro.solve(BRATU.format(lam=1), (0.0, 1.0), 20, tolerance=1e-9)
    exact = bratu(lower, sol.x)
    for k in range(3):
        assert np.max(np.abs(sol.y[0][k] - exact[k])) <= 1e-8 * (1 + np.max(np.abs(exact[k])))


def test_no_solution_beyond_the_turning_point_is_a_convergence_error():
    with pytest.raises(qiro.ConvergenceError) as raised:
        qiro.solve(BRATU.format(lam=4), (0.0, 1.0), 40)
    assert str(raised.value).startswith("Newton's method did not converge")
    assert str(raised.value).endswith("; try a guess or continuation")


def test_too_few_iterations_are_a_convergence_error_with_their_count():
    with pytest.raises(qiro.ConvergenceError, match="did not converge in 2 iterations"):
        qiro.solve(BRATU.format(lam=1), (0.0, 1.0), 40, newton_max=2)


@pytest.mark.parametrize("sparse", [False, True])
def test_nonlinear_solution_matches_the_program_bit_for_bit(sparse, run_dir):
    text = BRATU.format(lam=1) + "guess y1 = 16*x*(1 - x)\n"
    (run_dir / "QIRO-PROBLEM.DAT").write_text(text)
    write_input(run_dir, dict(R=1, T=2, MPT=2, MDL=2, N=40, A=0.0, B=1.0, MORD=[2], MAUX=[0]))
    program = run_qiro_expr(run_dir, "--csv", "solution.csv",
                            *(["--sparse"] if sparse else []))
    assert program.returncode == 0, program.stderr
    sol = qiro.solve(text, (0.0, 1.0), 40, sparse=sparse, report=True)
    for unknown, node, x, *values in csv_rows(run_dir / "solution.csv"):
        l = int(node)
        assert sol.x[l] == float(x)
        for k, value in enumerate(values):
            assert sol.y[0][k, l] == float(value), (node, k)
    assert sol.report.encode() == (run_dir / "QIRO-OUTPUT.DAT").read_bytes()

    # The program's CSV as the first iterate: the solution is its own fixed point.
    again = qiro.solve(BRATU.format(lam=1), (0.0, 1.0), 40, sparse=sparse,
                       guess=run_dir / "solution.csv")
    assert np.max(np.abs(again.y[0] - sol.y[0])) < 1e-12


def test_program_failure_message_is_the_exception_message(run_dir):
    text = BRATU.format(lam=4)
    (run_dir / "QIRO-PROBLEM.DAT").write_text(text)
    write_input(run_dir, dict(R=1, T=2, MPT=2, MDL=2, N=40, A=0.0, B=1.0, MORD=[2], MAUX=[0]))
    program = run_qiro_expr(run_dir)
    assert program.returncode == 2
    with pytest.raises(qiro.ConvergenceError) as raised:
        qiro.solve(text, (0.0, 1.0), 40)
    assert message_of(str(raised.value)) in message_of(program.stderr.decode())


def test_a_guess_of_other_orders_is_refused():
    x = np.linspace(0.0, 1.0, 11)
    with pytest.raises(qiro.ProblemError, match="unknown 1 has the order 1"):
        qiro.solve(BRATU.format(lam=1), (0.0, 1.0), 40, guess=(x, [np.vstack([x, x])]))
