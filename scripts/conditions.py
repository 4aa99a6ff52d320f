#!/usr/bin/env python3
"""Measures the condition numbers of the solved systems: the examples, the built-in problem and
the ill-posed problem y1'' + pi^2*y1 = 1, y1(0) = y1(1) = 0, on both rules and both paths.

Usage: scripts/conditions.py BUILD_DIR
BUILD_DIR is a build configured with -DQIRO_WELL_POSED_CONDITION=0, whose every run writes
its condition number in the warning on standard error, for example
    cmake -S . -B build-conditions -DCMAKE_BUILD_TYPE=Release -DQIRO_WELL_POSED_CONDITION=0
    cmake --build build-conditions -j4
    scripts/conditions.py build-conditions
Prints one line per problem, rule and path: the condition number at each N.
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
WARNING = re.compile(r"condition about ([0-9.e+-]+|inf|nan)")

ILL_POSED = """equation 1: y1'' + pi^2*y1 = 1
condition 1: y1(A) = 0
condition 2: y1(B) = 0
"""

# name, program, input records 2.. as a format of MDL and N, problem file or None,
# the largest N of the dense path (its storage grows as N^2)
PROBLEMS = [
    ("built-in", "qiro", "2 4 2 {mdl} {n} 0.0 1.0\norders\n2 2\naux\n0 0\n", None, 5000),
    ("forced_oscillator", "qiro-example-forced_oscillator",
     "1 2 2 {mdl} {n} 0.0 2.0\norder\n2\naux\n0\n", None, 5000),
    ("foundation_beam", "qiro-example-foundation_beam",
     "2 4 2 {mdl} {n} 0.0 1.0\norders\n0 4\naux\n0 0\n", None, 2000),
    ("bessel", "qiro-example-bessel", "1 2 2 {mdl} {n} 2.0 11.0\norder\n2\nnu\n1\n", None, 5000),
    ("heat_chain", "qiro-example-heat_chain",
     "10 10 1 {mdl} {n} 0.0 1.0\norders\n10*1\naux\n1 9*0\n", None, 500),
    ("ill-posed", "qiro-expr", "1 2 2 {mdl} {n} 0.0 1.0\norder\n2\naux\n0\n", ILL_POSED, 320),
]
WELL_POSED_N = [4, 8, 20, 40, 100, 200, 500, 1000, 2000, 5000]
ILL_POSED_N = [20, 40, 80, 160, 320]


def condition(build, program, input_text, problem_file, sparse):
    with tempfile.TemporaryDirectory() as directory:
        with open(os.path.join(directory, "QIRO-INPUT.DAT"), "w") as f:
            f.write("R T MPT MDL N A B\n" + input_text)
        if problem_file:
            with open(os.path.join(directory, "QIRO-PROBLEM.DAT"), "w") as f:
                f.write(problem_file)
        arguments = [os.path.join(build, program)] + (["--sparse"] if sparse else [])
        run = subprocess.run(arguments, cwd=directory, input=b"\n", capture_output=True)
        found = WARNING.search(run.stderr.decode())
        return found.group(1) if found else "-"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    for name, program, text, problem_file, dense_limit in PROBLEMS:
        sizes = ILL_POSED_N if name == "ill-posed" else WELL_POSED_N
        for mdl in (1, 2):
            for sparse in (False, True):
                cells = []
                for n in sizes:
                    if (not sparse and n > dense_limit) or (mdl == 2 and n < 4):
                        continue
                    value = condition(build, program, text.format(mdl=mdl, n=n), problem_file,
                                      sparse)
                    cells.append(f"{n}:{value}")
                path = "local rules" if sparse else "global matrix"
                print(f"{name:18} MDL {mdl} {path:13} " + " ".join(cells), flush=True)


if __name__ == "__main__":
    main()
