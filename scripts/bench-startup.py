#!/usr/bin/env python3
"""The start of qiro-expr on small problems: each example's problem file with its input, and the
built-in problem's file with the sample input, run in a directory of tmpfs (/dev/shm where it
can be written). The programs run in turn with an empty process (true), so that a change of
the machine's load falls on all of them alike; the table gives the median wall time of a run,
the same less that of the empty process, the median of the page faults that the run took
(minor faults, from the system's account of the process) and, with --instructions, the
instructions of the whole process under valgrind --tool=callgrind.

Usage: scripts/bench-startup.py [BUILD] [--runs N] [--against [NAME=]PROGRAM]... [--instructions]
  BUILD           the build directory with qiro-expr (default build)
  --runs N        runs of each program on each workload (default 200)
  --against       another qiro-expr to measure in the same runs (a build of an earlier commit),
                  named NAME in the table (default: against 1, against 2, ...)
  --instructions  count the instructions too (needs valgrind)
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = ("bessel", "forced_oscillator", "foundation_beam", "heat_chain")


def workloads():
    """(name, problem file, input file) of every workload."""
    rows = [(name, os.path.join(ROOT, "examples", name, "QIRO-PROBLEM.DAT"),
             os.path.join(ROOT, "examples", name, "QIRO-INPUT.DAT")) for name in EXAMPLES]
    rows.append(("sample", os.path.join(ROOT, "src", "problem_file", "QIRO-PROBLEM.DAT"),
                 os.path.join(ROOT, "sample", "QIRO-INPUT.DAT")))
    return rows


def run_directory():
    """A new directory for the runs, on tmpfs where there is one to write."""
    parent = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
    return tempfile.mkdtemp(prefix="qiro-startup-", dir=parent)


def one_run(program):
    """The wall time in ms and the minor page faults of one run of PROGRAM."""
    null = os.open(os.devnull, os.O_RDWR)
    try:
        start = time.perf_counter_ns()
        pid = os.posix_spawn(program, [program], os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null, 0),
                                           (os.POSIX_SPAWN_DUP2, null, 1),
                                           (os.POSIX_SPAWN_DUP2, null, 2)])
        _, _, usage = os.wait4(pid, 0)
        return (time.perf_counter_ns() - start) / 1e6, usage.ru_minflt
    finally:
        os.close(null)


def timed(programs, directory, runs):
    """For each program in turn, the median ms and page faults of RUNS runs in turn with the
    others."""
    times = [[] for _ in programs]
    faults = [[] for _ in programs]
    order = list(range(len(programs)))
    cwd = os.getcwd()
    os.chdir(directory)
    try:
        for r in range(runs):
            for k in order if r % 2 == 0 else reversed(order):
                ms, minflt = one_run(programs[k])
                times[k].append(ms)
                faults[k].append(minflt)
    finally:
        os.chdir(cwd)
    return [(statistics.median(t), statistics.median(f)) for t, f in zip(times, faults)]


def instructions(program, directory):
    """The instructions of one run of PROGRAM in DIRECTORY under callgrind."""
    out = os.path.join(directory, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, program],
                   cwd=directory, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    with open(out, encoding="utf-8") as text:
        total = next(line for line in text if line.startswith("summary:"))
    os.remove(out)
    return int(total.split()[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--against", action="append", default=[])
    parser.add_argument("--instructions", action="store_true")
    arguments = parser.parse_args()
    empty = shutil.which("true")
    programs = [empty, os.path.join(os.path.abspath(arguments.build), "qiro-expr")]
    names = ["empty process", "qiro-expr"]
    for i, against in enumerate(arguments.against):
        name, _, path = against.rpartition("=")
        programs.append(os.path.abspath(path))
        names.append(name or f"against {i + 1}")
    for program in programs[1:]:
        if not os.access(program, os.X_OK):
            sys.exit(f"bench-startup: {program} is not a program")
    width = max(len(name) for name in names)
    load = open("/proc/loadavg", encoding="ascii").read().split()[0]
    print(f"Start of qiro-expr (medians of {arguments.runs} runs in turn with an empty process; "
          f"load average {load} at the start, {os.cpu_count()} processors; "
          f"OMP_NUM_THREADS={os.environ.get('OMP_NUM_THREADS', '(unset)')})")
    print()
    print(f"| workload          | {'program':<{width}} |    ms | ms above empty | page faults | "
          "instructions |")
    print(f"|-------------------|{'-' * (width + 2)}|-------|----------------|-------------|"
          "--------------|")
    for name, problem, given_input in workloads():
        directory = run_directory()
        try:
            shutil.copy(problem, os.path.join(directory, "QIRO-PROBLEM.DAT"))
            shutil.copy(given_input, os.path.join(directory, "QIRO-INPUT.DAT"))
            medians = timed(programs, directory, arguments.runs)
            for program, shown, (ms, minflt) in zip(programs, names, medians):
                count = f"{instructions(program, directory):,}" if arguments.instructions else "-"
                print(f"| {name:<17} | {shown:<{width}} | {ms:5.2f} | "
                      f"{ms - medians[0][0]:14.2f} | {minflt:11.0f} | {count:>12} |")
        finally:
            shutil.rmtree(directory)
    print()
    print(f"Load average at the end {open('/proc/loadavg', encoding='ascii').read().split()[0]}")


if __name__ == "__main__":
    main()
