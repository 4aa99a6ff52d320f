"""scripts/bench-vs-scipy.py --small against this build: every rule of qiro and both settings
of solve_bvp meet the target, qiro.solve in the process gives the program's error at every
program rule (--order included) and N, and the headline gives the process-against-process,
the call-against-call and the whole-process-against-call comparisons, each ratio from the
times of its row and each time from the tables below; its search finds the smallest N of an
error of known order and runs nothing beyond its bound, its process of one solve_bvp call
ends with the call's status and mesh, the beam's text at an odd N poses the program's
problem, and a build without the module leaves the in-process columns out with a note.
SciPy is a package of the benchmarks alone (scripts/install-dependencies.sh --bench):
without it these tests are skipped."""
import importlib.util
import os
import tempfile
import unittest

from script_test_support import BUILD_DIR, load_script, run_script, table_rows

BENCH_VS_SCIPY = "bench-vs-scipy.py"
HAVE_SCIPY = importlib.util.find_spec("scipy") is not None
WITHOUT_SCIPY = "SciPy is missing (python3-scipy: scripts/install-dependencies.sh --bench)"
MODULE_BUILT = os.path.isfile(os.path.join(BUILD_DIR, "python", "qiro", "__init__.py"))
PROGRAM_RULES = ["MDL 1 --sparse", "MDL 2 --sparse", "MDL 1 dense", "MDL 2 dense", "--order 6",
                 "--order 8"]
SMALL_TITLES = ["built-in problem", "forced oscillator"]


def number(cell):
    """The number of a table cell such as 1,519 or 0.938."""
    return float(cell.replace(",", ""))


def rows_by_label(text, title):
    return {row[0]: row for row in table_rows(text, f"### {title}, error at most 1e-06")}


def shown_ratio_delta(ratio):
    """How far a ratio shown to two decimals (two digits below 0.1) of two times shown to
    three digits may be from their quotient: half a unit of its last digit (at most 5 % of a
    ratio shown to two digits) and 1 % for each time."""
    return 0.02 * ratio + (0.006 if ratio >= 0.1 else 0.05 * ratio)


@unittest.skipUnless(HAVE_SCIPY, WITHOUT_SCIPY)
class BenchVsScipySmall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as directory:
            output = os.path.join(directory, "cost.md")
            process = run_script(BENCH_VS_SCIPY, "--small", BUILD_DIR, output)
            if process.returncode != 0:
                raise AssertionError("scripts/bench-vs-scipy.py failed:\n" + process.stderr)
            with open(output) as f:
                cls.text = f.read()

    def test_every_rule_and_setting_meets_the_target(self):
        called = ["qiro.solve, " + rule for rule in PROGRAM_RULES] if MODULE_BUILT else []
        for title in SMALL_TITLES:
            rows = table_rows(self.text, f"### {title}, error at most 1e-06")
            self.assertEqual([row[0] for row in rows], PROGRAM_RULES + called +
                             ["solve_bvp fixed mesh", "solve_bvp adaptive"])
            for row in rows:
                self.assertLessEqual(float(row[3]), 1e-6, row)

    def test_the_cubic_rule_solves_the_built_in_problem_at_its_least_N(self):
        # y1'' = 12x^2 + 18x + 2 and y2'' = 24 are polynomials of degree at most 2, which the
        # cubic rule integrates exactly: MDL 2 gives the closed form to rounding from N = 3.
        rows = rows_by_label(self.text, "built-in problem")
        for rule in ("MDL 2 --sparse", "MDL 2 dense"):
            self.assertEqual(rows[rule][1], "N = 3", rows[rule])
            self.assertLess(float(rows[rule][3]), 1e-12, rows[rule])

    @unittest.skipUnless(MODULE_BUILT, "the build has no Python module")
    def test_the_module_gives_the_programs_error_at_the_programs_rule_and_N(self):
        for title in SMALL_TITLES:
            rows = rows_by_label(self.text, title)
            for rule in PROGRAM_RULES:
                program, called = rows[rule], rows["qiro.solve, " + rule]
                self.assertEqual(called[1:4], program[1:4], (title, rule))
        self.assertIn("every row within 1e-3 of the program's error or both at rounding",
                      self.text)

    def assertRatio(self, cell, numerator, denominator, row):
        ratio = numerator / denominator
        self.assertAlmostEqual(float(cell), ratio, delta=shown_ratio_delta(ratio), msg=row)

    def test_the_headline_gives_every_comparison(self):
        for name in ("Process against process", "Call against call",
                     "Whole process against call"):
            self.assertIn(f"- {name}: ", self.text)
        rows = table_rows(self.text, "## Headline")
        processes = {row[0]: row for row in table_rows(self.text, "## solve_bvp as a whole")}
        self.assertEqual([row[0] for row in rows], SMALL_TITLES)
        self.assertEqual(list(processes), SMALL_TITLES)
        for row in rows:
            self.assertEqual(len(row), 16 if MODULE_BUILT else 11, row)
            table = rows_by_label(self.text, row[0])
            program, above, setting = number(row[3]), number(row[4]), row[5]
            process, call = number(row[6]), number(row[8])
            # solve_bvp's fastest setting is the faster of its two rows (either, where both
            # show the same time), and its process is the whole-process table's row at that
            # setting.
            scipy_rows = [table["solve_bvp fixed mesh"], table["solve_bvp adaptive"]]
            least_shown = min(number(scipy_row[4]) for scipy_row in scipy_rows)
            fastest = [(scipy_row[1], scipy_row[4]) for scipy_row in scipy_rows
                       if number(scipy_row[4]) == least_shown]
            self.assertIn((setting, row[8]), fastest, row)
            self.assertEqual(processes[row[0]][2:5], [setting, row[8], row[6]], row)
            self.assertRatio(row[7], program, process, row)  # process against process
            self.assertRatio(row[-2], program, call, row)  # whole process against call
            self.assertRatio(row[-1], above, call, row)
            if MODULE_BUILT:
                # Call against call: the table's qiro.solve row at the fastest program run's
                # rule, and the fastest of the table's qiro.solve rows.
                rule, program_setting = row[2].split(", ", 1)
                same = table["qiro.solve, " + rule]
                self.assertEqual((same[1], same[4]), (program_setting, row[9]), row)
                self.assertRatio(row[10], number(row[9]), call, row)
                calls = [table["qiro.solve, " + rule] for rule in PROGRAM_RULES]
                least = min(number(called[4]) for called in calls)
                own_rule, own_setting = row[11].split(", ", 1)
                own = table["qiro.solve, " + own_rule]
                self.assertEqual((own[1], number(own[4])), (own_setting, least), row)
                self.assertEqual(row[12], own[4], row)
                self.assertRatio(row[13], least, call, row)


@unittest.skipUnless(HAVE_SCIPY, WITHOUT_SCIPY)
class BenchVsScipyParts(unittest.TestCase):
    def setUp(self):
        self.bench = load_script(BENCH_VS_SCIPY)

    def test_the_search_finds_the_smallest_n_of_an_error_of_order_two(self):
        # 1/n^2 meets 1e-4 first at n = 100 (1/99^2 is above it).
        self.assertEqual(self.bench.smallest_passing(lambda n: 1.0 / n**2, 1, 10**6, 2, 1e-4),
                         (100, 1e-4, None))

    def test_an_error_that_stops_falling_ends_the_search(self):
        n, error, predicted = self.bench.smallest_passing(lambda n: max(1.0 / n**2, 1e-9), 1,
                                                          10**6, 2, 1e-10)
        self.assertEqual((n, error, predicted), (None, 1e-9, None))

    def test_an_n_predicted_beyond_the_bound_is_not_run(self):
        # From n = 4 (1/16) the order predicts 4 (1/16 / 1e-4)^(1/2) 1.03 = 103 > 50.
        measured = []

        def error_of(n):
            measured.append(n)
            return 1.0 / n**2
        self.assertEqual(self.bench.smallest_passing(error_of, 1, 50, 2, 1e-4),
                         (None, 1 / 16, 103))
        self.assertEqual(measured, [1, 4])

    def test_a_build_without_the_module_leaves_it_out_with_a_note(self):
        with tempfile.TemporaryDirectory() as directory:
            module, why = self.bench.load_module(directory)
        self.assertIsNone(module)
        self.assertIn("cannot import qiro's Python module", why)
        header = self.bench.headline_header(None)
        self.assertNotIn("qiro.solve", header[0])
        self.assertIn("process / process", header[0])
        self.assertEqual(header[0].count("|") - 1, 11)
        self.assertEqual(header[1].count("|") - 1, 11)

    def test_one_solve_as_a_process_ends_with_the_calls_status_and_mesh(self):
        # The forced oscillator on a fixed mesh of 23 nodes, and the built-in problem refined
        # from 10 nodes to the tolerance 1e-3: the process prints what the call in this
        # process ends with.
        for index, mesh, tol, max_nodes in ((1, 23, 1e3, 23), (0, 10, 1e-3, 1_000_000)):
            sol, _ = self.bench.scipy_solve(self.bench.make_problem(index), mesh, tol,
                                            max_nodes)
            self.assertEqual(sol.status, 0)
            process = run_script(BENCH_VS_SCIPY, "--solve-bvp-once", str(index), str(mesh),
                                 repr(tol), str(max_nodes))
            self.assertEqual(process.returncode, 0, process.stderr)
            self.assertEqual(process.stdout.split(), ["0", str(sol.x.size)], index)

    @unittest.skipUnless(MODULE_BUILT, "the build has no Python module")
    def test_the_beam_text_poses_the_programs_problem_at_an_odd_N(self):
        # The program takes the beam's interior condition at node N/2 rounded down, 7 of 15;
        # the text names that node, and the two solve the same discrete problem, with the
        # rules of MDL 2 and of order 8.
        module, why = self.bench.load_module(BUILD_DIR)
        self.assertIsNotNone(module, why)
        beam = self.bench.beam_problem()
        self.assertIn("y2(A + 7*H) = sin(2*(A + 7*H))", beam.text(15))
        for arguments, keywords in ((["--sparse"], {"sparse": True}),
                                    (["--order", "8"], {"order": 8})):
            called = self.bench.InProcess(module).error(beam, 2, 15, keywords)
            program = self.bench.Qiro(BUILD_DIR).error(beam, arguments, 2, 15)
            self.assertTrue(self.bench.agrees_to_rounding(called, program),
                            (arguments, called, program))


if __name__ == "__main__":
    unittest.main()
