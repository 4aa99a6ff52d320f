#!/usr/bin/env python3
"""--sparse against the specified solve: agreement, then speed and memory.

Usage: scripts/bench-sparse.py [BUILD_DIR] [agreement] [speed] [sparse] [--small]
        (default: build next to this script's folder, agreement and speed)
  --small  the smallest size of each workload only: a check of this script, not a measurement

The programs must be built first:
    cmake -S . -B build && cmake --build build --target qiro qiro-example-forced_oscillator \\
        qiro-example-bessel qiro-example-foundation_beam qiro-example-heat_chain

Agreement: the built-in problem and every example, with its own input file but for the rule
(MDL 1 and 2) and N = 4..200, are run twice with --csv, once with --sparse; so is the heat chain
at R = 100, whose columns the sparse solve orders by nested dissection (the examples' own inputs
are chains of few unknowns per node, ordered by minimum degree), at some N up to 100. For every
derivative of every unknown the largest difference of the two full-precision solutions over
the nodes is taken relative to the largest magnitude of that derivative; the table gives the
largest of these over all derivatives and all N. The two reports are compared field by field:
a field that differs is a tie when the two printed values are one unit of the fifth digit
apart (the value lies on the rounding boundary between them), and a value at rounding level
when the two differ by less than 1e-10 of the largest value of the report (an exact zero that
each solve leaves with a different rounding error, or a value so small against its derivative
that its printed digits show the rounding); any other difference is counted apart.

Speed: one run of each workload with and without --sparse, in the same invocation of this
script: wall seconds and peak resident memory (the maximum resident set of the process). The specified solve is
run only where its global matrix of 8*NT^2 bytes fits in half the machine's memory.
Sparse: the same workloads with --sparse alone, to compare two builds of the sparse solve.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

AGREEMENT_NS = range(4, 201)
# The heat chain at R = 100: the specified solve costs seconds to minutes at each of these.
WIDE_CHAIN_NS = (4, 5, 7, 10, 20, 50, 100)


def example_input(root, name):
    with open(os.path.join(root, "examples", name, "QIRO-INPUT.DAT")) as input_file:
        return input_file.read()


def with_rule(text, mdl, n):
    """TEXT with MDL and N replaced in its record 2 (R T MPT MDL N A B)."""
    records = text.split("\n")
    fields = records[1].split()
    fields[3], fields[4] = str(mdl), str(n)
    records[1] = " ".join(fields)
    return "\n".join(records)


BUILTIN_INPUT = "R T MPT MDL N A B\n2 4 2 2 10 0.0 1.0\norders\n2 2\naux\n0 0\n"


def heat_chain_input(r, n):
    return f"R T MPT MDL N A B\n{r} {r} 1 2 {n} 0.0 1.0\norders\n{r}*1\nkappa\n1 {r - 1}*0\n"


def run(program, text, arguments):
    """(report, csv or None, wall seconds, peak MiB) of one run in a fresh directory."""
    with tempfile.TemporaryDirectory() as directory:
        with open(os.path.join(directory, "QIRO-INPUT.DAT"), "w") as input_file:
            input_file.write(text)
        start = time.perf_counter()
        process = subprocess.Popen([program] + arguments, cwd=directory,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE)
        errors = process.stderr.read()
        process.stderr.close()
        _, status, usage = os.wait4(process.pid, 0)
        seconds = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            sys.exit("%s %s failed (exit code %d):\n%s"
                     % (program, " ".join(arguments), process.returncode, errors.decode()))
        outputs = []
        for name in ("QIRO-OUTPUT.DAT", "s.csv"):
            path = os.path.join(directory, name)
            if os.path.exists(path):
                with open(path, newline="") as output:
                    outputs.append(output.read())
            else:
                outputs.append(None)
        return outputs[0], outputs[1], seconds, usage.ru_maxrss / 1024


def solution(csv):
    """{(j, k): [value at node 0, 1, ...]} from a --csv file."""
    records = csv.splitlines()
    if not records or not records[0].startswith("unknown,node,x,d0"):
        sys.exit("the --csv file does not begin with unknown,node,x,d0: this script reads "
                 "another format")
    values = {}
    for record in records[1:]:
        cells = record.split(",")
        for k, cell in enumerate(cells[3:]):
            if cell:
                values.setdefault((int(cells[0]), k), []).append(float(cell))
    return values


def relative_difference(a, b):
    largest = 0.0
    for key, values in a.items():
        scale = max(abs(v) for v in values)
        difference = max(abs(v - w) for v, w in zip(values, b[key]))
        largest = max(largest, difference / scale if scale > 0 else difference)
    return largest


FIELD = re.compile(r"-?\.\d{5}[-+E]\S*")


def last_digit(field):
    """One unit of the fifth significant digit of an E12.5 field."""
    mantissa, exponent = field.split("E") if "E" in field else (field[:-4], field[-4:])
    return 1e-5 * 10.0 ** int(exponent)


def compare_reports(dense, sparse):
    """(ties, rounding, other differences) between two reports."""
    fields = [float(f) for f in FIELD.findall(dense)]
    if not fields:
        sys.exit("the report holds no E12.5 field that this script can read")
    rounding = 1e-10 * max([abs(f) for f in fields] + [0.0])
    ties = small = other = 0
    for a, b in zip(dense.split("\r\n"), sparse.split("\r\n")):
        if a == b:
            continue
        for x, y in zip(a.split(), b.split()):
            if x == y:
                continue
            if not FIELD.fullmatch(x) or not FIELD.fullmatch(y):
                other += 1
            elif abs(float(x) - float(y)) <= 1.0001 * min(last_digit(x), last_digit(y)):
                ties += 1
            elif abs(float(x) - float(y)) <= rounding:
                small += 1
            else:
                other += 1
    return ties, small, other


def agreement(build, root, small):
    ns, wide_chain_ns = (AGREEMENT_NS[:1], WIDE_CHAIN_NS[:1]) if small else (AGREEMENT_NS,
                                                                            WIDE_CHAIN_NS)
    problems = [("built-in problem", "qiro", BUILTIN_INPUT, ns)]
    for name in ("forced_oscillator", "foundation_beam", "heat_chain", "bessel"):
        problems.append((name, f"qiro-example-{name}", example_input(root, name), ns))
    problems.append(("heat_chain R=100", "qiro-example-heat_chain", heat_chain_input(100, 10),
                     wide_chain_ns))
    print(f"Agreement of --sparse with the specified solve, N = {ns[0]}..{ns[-1]} "
          f"(heat_chain R=100: N = {', '.join(str(n) for n in wide_chain_ns)}; largest "
          "difference of")
    print("the full-precision solutions relative to the largest magnitude of each derivative)")
    print()
    print("| problem            | MDL | largest difference | at N | reports differ in | ties | at rounding level | other |")
    print("|--------------------|-----|--------------------|------|-------------------|------|-------------------|-------|")
    for title, program, text, ns in problems:
        for mdl in (1, 2):
            largest, at, runs, ties, small, other = 0.0, 0, 0, 0, 0, 0
            for n in ns:
                case = with_rule(text, mdl, n)
                dense_report, dense_csv, _, _ = run(os.path.join(build, program), case,
                                                    ["--csv", "s.csv"])
                sparse_report, sparse_csv, _, _ = run(os.path.join(build, program), case,
                                                      ["--sparse", "--csv", "s.csv"])
                difference = relative_difference(solution(dense_csv), solution(sparse_csv))
                if difference > largest:
                    largest, at = difference, n
                counts = compare_reports(dense_report, sparse_report)
                runs += any(counts)
                ties, small, other = ties + counts[0], small + counts[1], other + counts[2]
            print(f"| {title:<18} | {mdl:>3} | {largest:>18.2e} | {at:>4} | "
                  f"{f'{runs} of {len(ns)}':>17} | {ties:>4} | {small:>17} | {other:>5} |")


def physical_mib():
    return os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE") / 2**20


def speed(build, with_dense, small):
    builtin_ns, chain_rs, chain_ns = (100, 1000, 5000, 100000), (10, 50, 100), (100, 230, 1000)
    if small:
        builtin_ns, chain_rs, chain_ns = builtin_ns[:1], chain_rs[:1], chain_ns[:1]
    workloads = [("built-in", "qiro", 2, 4, n, BUILTIN_INPUT) for n in builtin_ns]
    for r in chain_rs:
        for n in chain_ns:
            workloads.append(("heat chain", "qiro-example-heat_chain", r, r, n, None))
    if not small:
        workloads.append(("heat chain", "qiro-example-heat_chain", 100, 100, 10000, None))
    print()
    print("Speed and memory, one run each (threads: "
          f"{os.environ.get('OMP_NUM_THREADS', 'all')}; load average at the start "
          f"{os.getloadavg()[0]:.0f} on {os.cpu_count()} processors)")
    print()
    print("| workload               |      NT | dense s | dense MiB | sparse s | sparse MiB | dense / sparse |")
    print("|------------------------|---------|---------|-----------|----------|------------|----------------|")
    for title, program, r, t, n, text in workloads:
        text = with_rule(text, 2, n) if text else heat_chain_input(r, n)
        nt = (n + 1) * r + t
        name = f"{title} N={n}" if title == "built-in" else f"{title} R={r} N={n}"
        path = os.path.join(build, program)
        sparse = run(path, text, ["--sparse"])
        if not with_dense:
            dense_cells = f"{'-':>7} | {'-':>9}"
            ratio = f"{'not run':>14}"
        elif 8.0 * nt * nt / 2**20 < physical_mib() / 2:
            dense = run(path, text, [])
            dense_cells = f"{dense[2]:>7.2f} | {dense[3]:>9.0f}"
            ratio = f"{dense[2] / max(sparse[2], 0.005):>14.0f}"
        else:
            dense_cells = f"{'-':>7} | {'-':>9}"
            ratio = f"{'does not fit':>14}"
        print(f"| {name:<22} | {nt:>7} | {dense_cells} | {sparse[2]:>8.2f} | {sparse[3]:>10.0f} | "
              f"{ratio} |")
    print()
    print(f"Load average at the end {os.getloadavg()[0]:.0f}")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    arguments = sys.argv[1:]
    small = "--small" in arguments
    parts = [a for a in arguments if a in ("agreement", "speed", "sparse")]
    builds = [a for a in arguments if a not in parts and a != "--small"]
    parts = parts or ["agreement", "speed"]
    # The runs start in directories of their own: the build directory is taken absolute.
    build = os.path.abspath(builds[0] if builds else os.path.join(root, "build"))
    if "agreement" in parts:
        agreement(build, root, small)
    if "speed" in parts or "sparse" in parts:
        speed(build, "speed" in parts, small)


if __name__ == "__main__":
    main()
