"""tolerance=: the solve on meshes of their own, as --tolerance. The boundary layer
eps*y'' + y' = 0, y(0) = 0, y(1) = 1, whose solution is (1 - exp(-x/eps))/(1 - exp(-1/eps)),
meets the tolerance on unequal nodes crowded into the layer; the solution, the report and the
estimate are those qiro-expr --tolerance writes; the table form, a bound without a tolerance
and a tolerance out of reach end as the program's messages say."""

import re

import numpy as np
import pytest

import qiro
from conftest import assert_solution_is_the_csvs, csv_rows, run_qiro_expr, write_input


def layer_problem(eps):
    return (f"let eps = {eps}\n"
            "equation 1: eps*y1'' + y1' = 0\n"
            "condition 1: y1(A) = 0\n"
            "condition 2: y1(B) = 1\n")


def layer_exact(eps, x):
    """Derivatives 0, 1 and 2 of (1 - exp(-x/eps)) / (1 - exp(-1/eps))."""
    scale = -np.expm1(-1 / eps)
    decay = np.exp(-x / eps) / scale
    return np.array([-np.expm1(-x / eps) / scale, decay / eps, -decay / eps**2])


def scaled_error(values, exact, level):
    return np.max(np.abs(values[:level + 1] - exact[:level + 1]) / (1 + np.abs(exact[:level + 1])))


@pytest.mark.parametrize("eps, rule", [(1e-3, 2), (1e-4, 1)])
def test_the_boundary_layer_meets_the_tolerance(eps, rule):
    tolerance = 1e-6
    sol = qiro.solve(layer_problem(eps), (0.0, 1.0), 10, rule=rule, print_level=1,
                     tolerance=tolerance)
    assert (sol.x[0], sol.x[-1]) == (0.0, 1.0)
    steps = np.diff(sol.x)
    assert np.all(steps > 0)
    # Crowded into the layer at x = 0, wide outside it.
    in_layer = steps[sol.x[1:] <= 10 * eps]
    outside = steps[sol.x[:-1] >= 0.5]
    assert len(in_layer) > 10
    assert 100 * in_layer.max() < outside.min()
    assert scaled_error(sol.y[0], layer_exact(eps, sol.x), 1) <= 10 * tolerance


def test_the_solution_and_its_report_are_the_programs(run_dir):
    eps, tolerance = 1e-3, "1e-6"
    run_dir.joinpath("QIRO-PROBLEM.DAT").write_text(layer_problem(eps))
    write_input(run_dir, dict(R=1, T=2, MPT=1, MDL=2, N=10, A=0.0, B=1.0, MORD=[2], MAUX=[0]))
    program = run_qiro_expr(run_dir, "--tolerance", tolerance, "--csv", "s.csv",
                            "--estimate", "e.csv")
    assert program.returncode == 0, program.stderr
    sol = qiro.solve(layer_problem(eps), (0.0, 1.0), 10, print_level=1,
                     tolerance=float(tolerance), report=True, estimate=True)
    assert_solution_is_the_csvs(sol, run_dir / "s.csv")
    assert sol.report.encode() == (run_dir / "QIRO-OUTPUT.DAT").read_bytes()
    estimate = csv_rows(run_dir / "e.csv")
    assert [(int(u), int(k), float(e).hex()) for u, k, _, e, *_ in estimate] == \
        [(int(r["unknown"]), int(r["order"]), float(r["estimated_max_error"]).hex())
         for r in sol.estimate]


def test_a_tolerance_out_of_reach():
    with pytest.raises(qiro.Error) as raised:
        qiro.solve(layer_problem(1e-3), (0.0, 1.0), 10, tolerance=1e-12, max_nodes=200)
    assert type(raised.value) is qiro.Error
    assert re.fullmatch(r"tolerance 1e-12 not met: estimated error \S+ with \d+ nodes",
                        str(raised.value))


@pytest.mark.parametrize("keywords, message", [
    (dict(max_nodes=1000), "max_nodes needs tolerance"),
    (dict(tolerance=0.0), "the tolerance must be a positive number"),
    (dict(tolerance=float("nan")), "the tolerance must be a positive number"),
    (dict(tolerance=1e-6, max_nodes=1), "max_nodes must be a whole number"),
])
def test_arguments_refused(keywords, message):
    with pytest.raises(ValueError, match=message):
        qiro.solve(layer_problem(1e-3), (0.0, 1.0), 10, **keywords)


def test_the_table_form_cannot_be_posed_on_meshes():
    # y'' = 0, y(0) = 0, y(1) = 1 as tables; on equal subintervals it solves.
    N = 10
    keq = np.zeros((1, 1, 3), np.int32)
    keq[0, 0, 2] = 1
    peq = np.zeros((1, 1, 3, N + 1))
    peq[0, 0, 2, :] = 1
    tables = dict(KEQ=keq, PEQ=peq, FEQ=np.zeros((1, N + 1)),
                  BCODE=np.array([[0.0], [1.0]]), BNODE=np.zeros((2, 1), np.int32),
                  BCOEF=np.ones((2, 1, 3)), BVAL=np.array([0.0, 1.0]))
    qiro.solve(tables, (0.0, 1.0), N)
    with pytest.raises(ValueError, match="tolerance needs the problem as text"):
        qiro.solve(tables, (0.0, 1.0), N, tolerance=1e-6)
