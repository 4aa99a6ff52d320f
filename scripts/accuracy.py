#!/usr/bin/env python3
"""The accuracy table of the two integration rules, from the examples forced_oscillator and
bessel: for MDL 1 and 2 and N = 10, 20, 40, 80, 100, the errors of the printed values against
the exact solution, and the order at which they fall. Then the table of the error estimate
(--estimate) against the true errors, for the built-in problem and every example.

Usage: scripts/accuracy.py [BUILD_DIR]     (default: build, next to this script's folder)

The programs qiro and qiro-example-* must be built first:
    cmake -S . -B build && cmake --build build --target qiro qiro-example-forced_oscillator \\
        qiro-example-bessel qiro-example-foundation_beam qiro-example-heat_chain

Two errors are shown for every run:
  largest error  the largest difference between a printed value and the exact value, over
                 every printed derivative at every node. The report prints five significant
                 digits, so this error is known only to within the rounding of the printed
                 values (half a unit in the fifth digit of the largest of them, shown in
                 parentheses); its order is shown where that leaves it uncertain by less than
                 0.1, and "(digits)" otherwise.
  error at A     the printed value, at node 0, of a quantity that the conditions leave free and
                 whose exact value is 0: y(A) for the oscillator, y'(A) for Bessel's equation.
                 The printed number is the error itself, to five significant digits.
The order of a row is log(e_prev / e) / log(N / N_prev) against the row before it: log2 of the
error ratio where N doubles.

The estimate table: for every problem, both rules and N = 20, 40, 80, 160, every derivative of
every unknown is solved with --csv (the solution in full precision) and --estimate. Its true
error is the largest difference between the full-precision value and the exact one over every
node. A row of the table gives the derivative with the largest true error and its estimate, and
the smallest and largest ratio estimate / true error over all derivatives whose estimate is
above rounding; "rounding" counts the derivatives that the estimate finds solved to rounding
(no observed order, no flag), "flagged" the derivatives with a flag, by flag.
"""
import math
import os
import subprocess
import sys
import tempfile

NS = (10, 20, 40, 80, 100)
EULER = 0.57721566490153286061


def oscillator(j, k, x):
    """y = (1 + x) sin x, the solution of y'' + y = 2 cos x."""
    s, c = math.sin(x), math.cos(x)
    return ((1 + x) * s, s + (1 + x) * c, 2 * c - (1 + x) * s)[k]


def bessel_j(n, x):
    """J_n(x) for an integer n >= 0, from its power series."""
    t = x / 2
    return math.fsum((-1) ** k * t ** (2 * k + n) / (math.factorial(k) * math.factorial(k + n))
                     for k in range(60))


def harmonic(m):
    return math.fsum(1 / i for i in range(1, m + 1))


def bessel_y(n, x):
    """Y_n(x) for an integer n >= 0, from its series with the logarithm."""
    t = x / 2
    finite = math.fsum(math.factorial(n - k - 1) / math.factorial(k) * t ** (2 * k - n)
                       for k in range(n))
    series = math.fsum((harmonic(k) + harmonic(n + k) - 2 * EULER) * (-1) ** k
                       * t ** (2 * k + n) / (math.factorial(k) * math.factorial(n + k))
                       for k in range(60))
    return (2 * bessel_j(n, x) * math.log(t) - finite - series) / math.pi


def cylinder_slope(kind, n, x):
    """C_n'(x) = (n / x) C_n(x) - C_{n+1}(x)."""
    return n / x * kind(n, x) - kind(n + 1, x)


def zero_slope_cylinder(n, a):
    """The solution u of Bessel's equation of order n with u(a) = 1 and u'(a) = 0."""
    p = math.pi * a / 2 * cylinder_slope(bessel_y, n, a)
    q = -math.pi * a / 2 * cylinder_slope(bessel_j, n, a)

    def exact(j, k, x):
        u = p * bessel_j(n, x) + q * bessel_y(n, x)
        du = p * cylinder_slope(bessel_j, n, x) + q * cylinder_slope(bessel_y, n, x)
        return (u, du, -du / x - (1 - n * n / (x * x)) * u)[k]
    return exact


# Each example: its program, the input of a run (with MDL and N to fill in), the ends of its
# interval, its exact solution and the free quantity at A (derivative order) with exact value 0.
EXAMPLES = [
    dict(name="forced_oscillator", title="forced oscillator, y'' + y = 2 cos x on [0, 2]",
         input="R T MPT MDL N A B\n1 2 2 {mdl} {n} 0.0 2.0\norder\n2\naux\n0\n",
         a=0.0, b=2.0, exact=oscillator, check_order=0, check_name="y(A)"),
    dict(name="bessel", title="Bessel's equation of order 1 on [2, 11]",
         input="R T MPT MDL N A B\n1 2 2 {mdl} {n} 2.0 11.0\norder\n2\nnu\n1\n",
         a=2.0, b=11.0, exact=zero_slope_cylinder(1, 2.0), check_order=1, check_name="y'(A)"),
]


def printed_values(report):
    """{(j, k, l): (value, field)} of every printed value of the result tables."""
    values = {}
    columns = []
    for record in report.split("\r\n"):
        if record.startswith(" NODE"):
            columns = []
            for start in range(21, len(record) - 12, 16):
                label = record[start + 7:start + 13].rstrip()
                order = 0 if label == "(X)" else (
                    label.find("(") if label[0] != "(" else int(label[1:].rstrip("TH)")))
                columns.append((int(record[start + 4:start + 7]), order))
            continue
        if not columns or len(record) < 30 or not record[1:4].strip().isdigit():
            continue
        node = int(record[1:4])
        for c, (unknown, order) in enumerate(columns):
            field = record[18 + 13 * c:30 + 13 * c]
            if field:
                values[(unknown, order, node)] = (float(field), field)
    if not values:
        sys.exit("the report holds no result table that this script can read")
    return values


def rounding(field):
    """Half a unit in the fifth significant digit of an E12.5 field."""
    mantissa, exponent = field.strip().split("E")
    return 0.0 if float(mantissa) == 0 else 0.5e-5 * 10.0 ** int(exponent)


def run(program, text):
    with tempfile.TemporaryDirectory() as directory:
        with open(os.path.join(directory, "QIRO-INPUT.DAT"), "w") as input_file:
            input_file.write(text)
        subprocess.run([program], cwd=directory, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, check=True)
        with open(os.path.join(directory, "QIRO-OUTPUT.DAT"), newline="") as report:
            return report.read()


def measure(example, program, mdl, n):
    """(largest error, rounding of the largest printed values, error at A) of one run."""
    values = printed_values(run(program, example["input"].format(mdl=mdl, n=n)))
    a, b = example["a"], example["b"]
    largest = 0.0
    for (j, k, l), (value, _) in values.items():
        largest = max(largest, abs(value - example["exact"](j, k, a + l * (b - a) / n)))
    limit = max(rounding(field) for _, field in values.values())
    k = example["check_order"]
    return largest, limit, abs(values[(1, k, 0)][0] - example["exact"](1, k, a))


def order(previous, current):
    (n0, e0), (n1, e1) = previous, current
    return math.log(e0 / e1) / math.log(n1 / n0)


def table(example, program):
    print("%s  (qiro-example-%s)" % (example["title"], example["name"]))
    print("  MDL    N   largest error (rounding)    order   error at A: %-6s  order"
          % example["check_name"])
    for mdl in (1, 2):
        previous = None
        for n in NS:
            largest, limit, check = measure(example, program, mdl, n)
            largest_order = check_order = ""
            if previous:
                uncertainty = ((previous[2] / previous[1] + limit / largest)
                               / math.log(n / previous[0]))
                largest_order = ("%5.2f" % order((previous[0], previous[1]), (n, largest))
                                 if uncertainty < 0.1 else "(digits)")
                check_order = "%5.2f" % order((previous[0], previous[3]), (n, check))
            print(("  %3d  %3d   %.4E (%.0E)   %8s   %.4E        %5s"
                   % (mdl, n, largest, limit, largest_order, check, check_order)).rstrip())
            previous = (n, largest, limit, check)
    print()


def builtin(j, k, x):
    """The built-in problem: y1 = x^4 + 3x^3 + x^2 + 4x, y2 = 12x^2 + 18x + 2."""
    if j == 1:
        return (x ** 4 + 3 * x ** 3 + x * x + 4 * x, 4 * x ** 3 + 9 * x * x + 2 * x + 4,
                12 * x * x + 18 * x + 2)[k]
    return (12 * x * x + 18 * x + 2, 24 * x + 18, 24)[k]


def beam(j, k, x):
    """The beam on a foundation: p = 4 sin 2x (unknown 1), w = sin 2x (unknown 2)."""
    s, c = math.sin(2 * x), math.cos(2 * x)
    return 4 * s if j == 1 else (s, 2 * c, -4 * s, -8 * c, 16 * s)[k]


def heat_chain(r):
    """The heat chain of r cells: y_j = cos(x + j pi / r)."""
    def exact(j, k, x):
        phase = x + j * math.pi / r
        return math.cos(phase) if k == 0 else -math.sin(phase)
    return exact


ESTIMATE_NS = (20, 40, 80, 160)

# Each problem of the estimate table: its program, the input of a run, its interval and its
# exact solution.
PROBLEMS = [
    dict(program="qiro", title="built-in problem",
         input="R T MPT MDL N A B\n2 4 2 {mdl} {n} 0.0 1.0\norders\n2 2\naux\n0 0\n",
         a=0.0, b=1.0, exact=builtin),
    dict(program="qiro-example-forced_oscillator", title="forced oscillator",
         input=EXAMPLES[0]["input"], a=0.0, b=2.0, exact=oscillator),
    dict(program="qiro-example-bessel", title="Bessel's equation",
         input=EXAMPLES[1]["input"], a=2.0, b=11.0, exact=EXAMPLES[1]["exact"]),
    dict(program="qiro-example-foundation_beam", title="foundation beam",
         input="R T MPT MDL N A B\n2 4 4 {mdl} {n} 0.0 1.0\norders\n0 4\naux\n0 0\n",
         a=0.0, b=1.0, exact=beam),
    dict(program="qiro-example-heat_chain", title="heat chain, R = 10",
         input="R T MPT MDL N A B\n10 10 1 {mdl} {n} 0.0 1.0\norders\n10*1\nkappa\n1 9*0\n",
         a=0.0, b=1.0, exact=heat_chain(10)),
]


# The first columns of the solution CSV (the derivatives d0, d1, ... follow) and the columns of
# the estimate CSV.
SOLUTION_HEADER = ["unknown", "node", "x", "d0"]
ESTIMATE_HEADER = ["unknown", "order", "max_abs_value", "estimated_max_error", "observed_order",
                   "flag"]


def read_csv(path, header):
    """The rows, as lists of cells, of the CSV file PATH whose header begins with HEADER."""
    with open(path) as table_file:
        rows = [line.rstrip("\n").split(",") for line in table_file]
    if not rows or rows[0][:len(header)] != header:
        sys.exit("%s: the header is not %s...: this script reads another format"
                 % (path, ",".join(header)))
    return rows[1:]


def run_with_estimate(program, text):
    """The rows of the solution CSV and of the estimate CSV of one run."""
    with tempfile.TemporaryDirectory() as directory:
        with open(os.path.join(directory, "QIRO-INPUT.DAT"), "w") as input_file:
            input_file.write(text)
        subprocess.run([program, "--csv", "s.csv", "--estimate", "e.csv"], cwd=directory,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        return [read_csv(os.path.join(directory, "s.csv"), SOLUTION_HEADER),
                read_csv(os.path.join(directory, "e.csv"), ESTIMATE_HEADER)]


def true_errors(solution, problem, n):
    """{(j, k): largest |computed - exact| over the nodes} from the solution CSV."""
    a, b = problem["a"], problem["b"]
    errors = {}
    for cells in solution:
        j, x = int(cells[0]), a + int(cells[1]) * (b - a) / n
        for k, cell in enumerate(cells[3:]):
            if cell:
                error = abs(float(cell) - problem["exact"](j, k, x))
                errors[(j, k)] = max(errors.get((j, k), 0.0), error)
    return errors


def derivative_name(j, k, unknowns):
    return "y%s%s" % (j if unknowns > 1 else "", "'" * k if k < 4 else "^(%d)" % k)


def estimate_table(build):
    print("error estimate (--estimate) against the true largest error (from --csv)")
    print("  %-19s  %3s  %3s  %-20s  %-12s  %5s  %-11s  %8s  %s"
          % ("problem", "MDL", "N", "largest true error", "its estimate", "ratio", "all ratios",
             "rounding", "flagged"))
    for problem in PROBLEMS:
        for mdl in (1, 2):
            for n in ESTIMATE_NS:
                solution, estimate = run_with_estimate(
                    os.path.join(build, problem["program"]),
                    problem["input"].format(mdl=mdl, n=n))
                errors = true_errors(solution, problem, n)
                unknowns = max(j for j, _ in errors)
                ratios, rounding, flags, largest = [], 0, {}, None
                for cells in estimate:
                    key = (int(cells[0]), int(cells[1]))
                    value, observed, flag = cells[3], cells[4], cells[5]
                    if flag:
                        flags[flag] = flags.get(flag, 0) + 1
                    elif not observed:
                        rounding += 1
                        continue
                    ratio = float(value) / errors[key]
                    ratios.append(ratio)
                    if largest is None or errors[key] > largest[1]:
                        largest = (key, errors[key], float(value), ratio)
                line = "  %-19s  %3d  %3d  " % (problem["title"], mdl, n)
                if largest:
                    line += "%.4E %-9s  %.4E    %5.2f  %5.2f-%-5.2f" % (
                        largest[1], "(%s)" % derivative_name(*largest[0], unknowns), largest[2],
                        largest[3], min(ratios), max(ratios))
                else:
                    line += "%-61s" % "(every derivative solved to rounding)"
                flagged = " ".join("%d %s" % (count, flag) for flag, count in sorted(flags.items()))
                print((line + "  %8d  %s" % (rounding, flagged)).rstrip())
        print()


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
    for example in EXAMPLES:
        program = os.path.join(build, "qiro-example-" + example["name"])
        if not os.access(program, os.X_OK):
            sys.exit("%s is missing: build it with\n  cmake --build %s --target qiro-example-%s"
                     % (program, build, example["name"]))
    for problem in PROBLEMS:
        program = os.path.join(build, problem["program"])
        if not os.access(program, os.X_OK):
            sys.exit("%s is missing: build it with\n  cmake --build %s --target %s"
                     % (program, build, problem["program"]))
    for example in EXAMPLES:
        table(example, os.path.join(build, "qiro-example-" + example["name"]))
    estimate_table(build)


if __name__ == "__main__":
    main()
