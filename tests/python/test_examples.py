"""Every example's problem file solved from Python gives the program's own numbers: the nodes
and every derivative of every unknown bit for bit as qiro-expr --csv writes them (each cell
the shortest decimal that reads back as the same double), on both paths and with the local
rules of orders 6 and 8 (order=, --order); the report is the program's QIRO-OUTPUT.DAT byte for
byte; the estimate the values of --estimate."""

import math

import numpy as np
import pytest

import qiro
from conftest import EXAMPLES, SOURCE_DIR, csv_rows, input_sizes, run_qiro_expr


def same_double(a, b):
    return float(a).hex() == float(b).hex()


# The program's options of each path, and qiro.solve's arguments for it.
PATHS = {
    "dense": ([], {}),
    "sparse": (["--sparse"], dict(sparse=True)),
    "order 6": (["--order", "6"], dict(order=6)),
    "order 8": (["--order", "8"], dict(order=8)),
}


@pytest.mark.parametrize("path", PATHS)
@pytest.mark.parametrize("example", EXAMPLES)
def test_example_matches_the_program_bit_for_bit(example, path, run_dir):
    folder = SOURCE_DIR / "examples" / example
    sizes = input_sizes(folder)
    for name in ("QIRO-INPUT.DAT", "QIRO-PROBLEM.DAT"):
        (run_dir / name).write_bytes((folder / name).read_bytes())
    options = ["--csv", "solution.csv", "--estimate", "estimate.csv"]
    path_options, path_arguments = PATHS[path]
    program = run_qiro_expr(run_dir, *options, *path_options)
    assert program.returncode == 0, program.stderr

    sol = qiro.solve(folder / "QIRO-PROBLEM.DAT", (sizes["A"], sizes["B"]), sizes["N"],
                     rule=sizes["MDL"], orders=sizes["MORD"], aux=sizes["MAUX"], estimate=True,
                     report=True, print_level=sizes["MPT"], **path_arguments)

    rows = csv_rows(run_dir / "solution.csv")
    assert len(rows) == sizes["R"] * (sizes["N"] + 1)
    for unknown, node, x, *values in rows:
        j, l = int(unknown) - 1, int(node)
        assert same_double(sol.x[l], float(x))
        filled = [v for v in values if v != ""]
        assert len(filled) == sol.y[j].shape[0]
        for k, value in enumerate(filled):
            assert same_double(sol.y[j][k, l], float(value)), (unknown, node, k)

    assert sol.report.encode() == (run_dir / "QIRO-OUTPUT.DAT").read_bytes()

    estimate = csv_rows(run_dir / "estimate.csv")
    assert len(sol.estimate) == len(estimate)
    for row, (unknown, order, largest, error, observed, flag) in zip(sol.estimate, estimate):
        assert (row["unknown"], row["order"], row["flag"]) == (int(unknown), int(order), flag)
        assert same_double(row["max_abs_value"], float(largest))
        for got, cell in ((row["estimated_max_error"], error), (row["observed_order"], observed)):
            assert math.isnan(got) if cell == "" else same_double(got, float(cell))


def test_orders_are_derived_from_the_equations():
    # The beam on its foundation: y1 of order 0, y2 of order 4 (the example's input file).
    folder = SOURCE_DIR / "examples" / "foundation_beam"
    given = qiro.solve(folder / "QIRO-PROBLEM.DAT", (0.0, 1.0), 20, orders=[0, 4])
    derived = qiro.solve(str(folder / "QIRO-PROBLEM.DAT"), (0.0, 1.0), 20)
    assert derived.orders == (0, 4)
    assert [y.shape for y in derived.y] == [(1, 21), (5, 21)]
    for a, b in zip(given.y, derived.y):
        assert np.array_equal(a, b)
    # Its exact solution w = sin 2x, p = 4 sin 2x, to the accuracy of the cubic rule.
    assert np.max(np.abs(derived.y[1][0] - np.sin(2 * derived.x))) < 1e-5
    assert np.max(np.abs(derived.y[0][0] - 4 * np.sin(2 * derived.x))) < 1e-4
