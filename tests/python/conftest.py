"""What the tests of the Python module share: the build's programs, the examples, and runs of
qiro-expr in temporary directories."""

import os
import pathlib
import re
import subprocess

import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("QIRO_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
BUILD_DIR = pathlib.Path(os.environ.get("QIRO_BUILD_DIR", SOURCE_DIR / "build"))
EXAMPLES = sorted(p.parent.name for p in (SOURCE_DIR / "examples").glob("*/QIRO-PROBLEM.DAT"))


def list_values(line):
    """The values of a list-directed record, repeat counts (10*1) expanded."""
    values = []
    for item in line.split():
        count, star, value = item.rpartition("*")
        values += [value] * (int(count) if star else 1)
    return values


def input_sizes(folder):
    """R, T, MPT, MDL, N, A, B, MORD and MAUX of a QIRO-INPUT.DAT."""
    lines = (folder / "QIRO-INPUT.DAT").read_text().splitlines()
    R, T, MPT, MDL, N, A, B = list_values(lines[1])
    return dict(R=int(R), T=int(T), MPT=int(MPT), MDL=int(MDL), N=int(N), A=float(A),
                B=float(B), MORD=[int(v) for v in list_values(lines[3])],
                MAUX=[int(v) for v in list_values(lines[5])])


def write_input(folder, sizes):
    folder.joinpath("QIRO-INPUT.DAT").write_text(
        "R T MPT MDL N A B\n"
        f"{sizes['R']} {sizes['T']} {sizes['MPT']} {sizes['MDL']} {sizes['N']} "
        f"{sizes['A']!r} {sizes['B']!r}\norders\n{' '.join(map(str, sizes['MORD']))}\n"
        f"aux\n{' '.join(map(str, sizes['MAUX']))}\n")


def run_qiro_expr(folder, *options):
    """Runs qiro-expr in FOLDER; returns the completed process."""
    return subprocess.run([str(BUILD_DIR / "qiro-expr"), *options], cwd=folder,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=300)


def csv_rows(path):
    lines = path.read_text().splitlines()
    return [line.split(",") for line in lines[1:]]


def assert_solution_is_the_csvs(sol, path):
    """Every node of the one-unknown solution SOL is the row of the program's --csv file at
    PATH, abscissa and derivatives bit for bit."""
    rows = csv_rows(path)
    assert len(rows) == len(sol.x)
    for _, node, x, *cells in rows:
        l = int(node)
        assert float(x).hex() == sol.x[l].hex()
        assert [float(c).hex() for c in cells] == [v.hex() for v in sol.y[0][:, l]]


@pytest.fixture
def run_dir(tmp_path):
    folder = tmp_path / "a run with blanks"
    folder.mkdir()
    return folder


def message_of(text):
    return re.sub(r"\s+", " ", text).strip()
