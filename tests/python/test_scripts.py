"""The example scripts of examples/python and the README's Python walk-through run against
this build; the drawing of a solution has a panel per unknown, a curve per derivative with the
values as they are and a marker at every node."""

import os
import re
import subprocess
import sys

import numpy as np
import pytest

import qiro
from conftest import SOURCE_DIR

SCRIPTS = sorted((SOURCE_DIR / "examples" / "python").glob("*.py"))


def environment():
    env = dict(os.environ, MPLBACKEND="Agg")
    return env


@pytest.mark.parametrize("script", SCRIPTS, ids=[s.stem for s in SCRIPTS])
def test_example_script_runs_and_meets_its_exact_solution(script, tmp_path):
    picture = tmp_path / "solution.png"
    done = subprocess.run([sys.executable, str(script), "--plot", str(picture)], cwd=tmp_path,
                          env=environment(), capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    # Every script prints the largest error against its exact solution; a few digits of the
    # rule's accuracy at its N.
    errors = [float(e) for e in re.findall(r"error[^:]*: ([0-9.e+-]+)", done.stdout)]
    assert errors and max(errors) < 1e-4, done.stdout
    assert picture.stat().st_size > 0


def test_scripts_cover_every_example():
    names = {s.stem for s in SCRIPTS}
    examples = {p.parent.name for p in (SOURCE_DIR / "examples").glob("*/QIRO-PROBLEM.DAT")}
    assert examples <= names and "scipy_solve_bvp" in names


def python_blocks(markdown):
    return re.findall(r"^```python\n(.*?)^```", markdown, flags=re.S | re.M)


def test_readme_python_walk_through_runs(tmp_path):
    blocks = python_blocks((SOURCE_DIR / "README.md").read_text())
    assert blocks, "the README has a Python walk-through"
    script = tmp_path / "walk_through.py"
    script.write_text("\n".join(blocks))
    done = subprocess.run([sys.executable, str(script)], cwd=tmp_path, env=environment(),
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr


def test_doc_python_blocks_run(tmp_path):
    blocks = python_blocks((SOURCE_DIR / "doc" / "python.md").read_text())
    assert blocks
    for i, block in enumerate(blocks):
        script = tmp_path / f"block{i}.py"
        script.write_text(block)
        done = subprocess.run([sys.executable, str(script)], cwd=tmp_path, env=environment(),
                              capture_output=True, text=True, timeout=300)
        assert done.returncode == 0, (block, done.stderr)


def test_plot_draws_a_panel_per_unknown_with_node_markers():
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    sol = qiro.solve(SOURCE_DIR / "examples" / "foundation_beam" / "QIRO-PROBLEM.DAT",
                     (0.0, 1.0), 20)
    figure = sol.plot()
    axes = figure.get_axes()
    assert len(axes) == 2
    for panel, y in zip(axes, sol.y):
        lines = panel.get_lines()
        assert len(lines) == y.shape[0]
        for k, line in enumerate(lines):
            assert np.array_equal(line.get_xdata(), sol.x)
            assert np.array_equal(line.get_ydata(), y[k])
            assert line.get_marker() == "o"
