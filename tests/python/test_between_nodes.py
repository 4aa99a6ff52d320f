"""sol(x): every derivative of every unknown between the nodes, by the program's own
two-point Hermite interpolation. Against the closed form of the forced oscillator
y = (1 + x) sin x the error between the nodes falls at the order of the interpolation; at the
nodes it gives the node values bit for bit; at any points it gives what qiro-expr --at writes,
bit for bit, on equal subintervals and on the meshes of --tolerance."""

import math

import numpy as np
import pytest

import qiro
from conftest import EXAMPLES, SOURCE_DIR, csv_rows, input_sizes, run_qiro_expr

OSCILLATOR = SOURCE_DIR / "examples" / "forced_oscillator" / "QIRO-PROBLEM.DAT"


def oscillator_exact(x):
    """y = (1 + x) sin x and its derivatives 1 and 2 (y'' = 2 cos x - y)."""
    y = (1 + x) * np.sin(x)
    return np.array([y, np.sin(x) + (1 + x) * np.cos(x), 2 * np.cos(x) - y])


def same_double(a, b):
    return float(a).hex() == float(b).hex()


def midpoints(x):
    return (x[:-1] + x[1:]) / 2


def test_shapes_follow_the_points():
    sol = qiro.solve(OSCILLATOR, (0.0, 2.0), 20)
    assert [v.shape for v in sol(0.7)] == [(3,)]
    assert [v.shape for v in sol([0.1, 0.2, 0.3])] == [(3, 3)]
    assert [v.shape for v in sol(np.full((2, 4), 0.5))] == [(3, 2, 4)]
    assert sol(0.7)[0].dtype == np.float64
    # The beam on its foundation: unknowns of orders 0 and 4.
    beam = qiro.solve(SOURCE_DIR / "examples" / "foundation_beam" / "QIRO-PROBLEM.DAT",
                      (0.0, 1.0), 20, orders=[0, 4])
    assert [v.shape for v in beam(np.linspace(0, 1, 7))] == [(1, 7), (5, 7)]


def test_error_between_the_nodes_falls_at_the_order_of_the_interpolation():
    # Cubic rule: the node values err as h^4 (in the asymptotic range from N = 32 on).
    # Derivative k between the nodes is the Hermite polynomial of degree 2(2-k)+1 through
    # derivatives k..2 at the two nodes, whose own error falls as h^(2(2-k)+2): h^6, h^4, h^2
    # for k = 0, 1, 2. At the midpoints derivatives 0 and 1 then keep the accuracy of the
    # nodes, and derivative 2 falls as h^2, within the bound h^2/8 max|y''''| of linear
    # interpolation (|y''''| = |(1+x) sin x - 4 cos x| <= 7 on [0, 2]) plus the error at the
    # nodes.
    errors = []
    for n in (32, 64, 128):
        sol = qiro.solve(OSCILLATOR, (0.0, 2.0), n)
        between = midpoints(sol.x)
        errors.append(np.max(np.abs(sol(between)[0] - oscillator_exact(between)), axis=1))
        at_nodes = np.max(np.abs(sol.y[0] - oscillator_exact(sol.x)), axis=1)
        assert np.all(errors[-1][:2] <= 2 * at_nodes[:2])
        h = 2.0 / n
        assert errors[-1][2] <= h * h / 8 * 7 + at_nodes[2]
    for coarse, fine in zip(errors, errors[1:]):
        observed = np.log2(coarse / fine)
        for k, expected in enumerate((4, 4, 2)):
            assert observed[k] > expected - 0.3, (k, observed)


@pytest.mark.parametrize("tolerance", [None, 1e-7], ids=["equal", "mesh"])
def test_at_the_nodes_the_node_values_bit_for_bit(tolerance):
    sol = qiro.solve(OSCILLATOR, (0.0, 2.0), 20, tolerance=tolerance)
    values = sol(sol.x)
    for got, nodal in zip(values, sol.y):
        assert got.tobytes() == nodal.tobytes()
    # A point given as a scalar is the same as one of an array.
    assert sol(sol.x[5])[0].tobytes() == values[0][:, 5].tobytes()


@pytest.mark.parametrize("point", [-1e-12, 2.0 + 1e-12, -math.inf, math.nan])
def test_a_point_outside_the_interval_is_refused(point):
    sol = qiro.solve(OSCILLATOR, (0.0, 2.0), 20)
    with pytest.raises(ValueError, match="lies outside the interval from A to B"):
        sol([0.5, point])


def test_an_interval_from_right_to_left():
    # B below A: the nodes descend, and the points lie between B and A.
    sol = qiro.solve(OSCILLATOR, (2.0, 0.0), 32)
    between = midpoints(sol.x)
    assert np.max(np.abs(sol(between)[0][:2] - oscillator_exact(between)[:2])) < 1e-5
    with pytest.raises(ValueError):
        sol(2.5)


def points_between(sol, count=9):
    """Points between the nodes and at A, B and a node, as the program reads them back."""
    inside = np.linspace(sol.x[0], sol.x[-1], count)[1:-1] + 1e-3 * (sol.x[1] - sol.x[0])
    return np.concatenate([[sol.x[0], sol.x[-1], sol.x[len(sol.x) // 2]], inside])


def assert_same_as_at_csv(values, points, path):
    rows = csv_rows(path)
    assert len(rows) == len(values) * len(points)
    for unknown, point, x, *cells in rows:
        j, p = int(unknown) - 1, int(point)
        assert same_double(points[p], float(x))
        filled = [c for c in cells if c != ""]
        assert len(filled) == values[j].shape[0]
        for k, cell in enumerate(filled):
            assert same_double(values[j][k, p], float(cell)), (unknown, point, k)


@pytest.mark.parametrize("tolerance", [None, "1e-6"], ids=["equal", "mesh"])
@pytest.mark.parametrize("example", EXAMPLES)
def test_the_values_of_the_program_at_its_points(example, tolerance, run_dir):
    folder = SOURCE_DIR / "examples" / example
    sizes = input_sizes(folder)
    for name in ("QIRO-INPUT.DAT", "QIRO-PROBLEM.DAT"):
        (run_dir / name).write_bytes((folder / name).read_bytes())
    sol = qiro.solve(folder / "QIRO-PROBLEM.DAT", (sizes["A"], sizes["B"]), sizes["N"],
                     rule=sizes["MDL"], orders=sizes["MORD"], aux=sizes["MAUX"],
                     print_level=sizes["MPT"],
                     tolerance=None if tolerance is None else float(tolerance))
    points = points_between(sol)
    (run_dir / "points.txt").write_text("".join(f"{p!r}\n" for p in points))
    mesh = [] if tolerance is None else ["--tolerance", tolerance, "--csv", "nodes.csv"]
    program = run_qiro_expr(run_dir, "--at", "points.txt", "at.csv", *mesh)
    assert program.returncode == 0, program.stderr
    if tolerance is not None:
        nodes = [float(x) for unknown, _, x, *_ in csv_rows(run_dir / "nodes.csv")
                 if unknown == "1"]
        assert sol.x.tobytes() == np.array(nodes).tobytes()
    assert_same_as_at_csv(sol(points), points, run_dir / "at.csv")
