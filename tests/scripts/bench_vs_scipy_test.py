"""scripts/bench-vs-scipy.py --small against this build: every rule of qiro and both settings
of solve_bvp meet the target, qiro.solve in the process gives the program's error at every
program rule (--order included) and N, and the headline gives the whole-process and the
in-process comparison, the call at the rule and N of qiro's fastest program run;
its search finds the smallest N of an error of known order and runs nothing beyond its bound,
the beam's text at an odd N poses the program's problem, and a build without the module
leaves the in-process columns out with a note. SciPy is a package of the benchmarks alone
(scripts/install-dependencies.sh --bench): without it these tests are skipped."""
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

    def test_the_headline_gives_both_comparisons(self):
        rows = table_rows(self.text, "## Headline")
        self.assertEqual([row[0] for row in rows], SMALL_TITLES)
        for row in rows:
            self.assertEqual(len(row), 12 if MODULE_BUILT else 9, row)
            program, scipy = number(row[3]), number(row[-4 if MODULE_BUILT else -3])
            # The ratio is the two times of its row, each shown to three digits.
            self.assertAlmostEqual(float(row[-3 if MODULE_BUILT else -2]), program / scipy,
                                   delta=0.01 * program / scipy + 0.01, msg=row)
            if MODULE_BUILT:
                # The call is the table's qiro.solve row at the fastest program run's rule.
                self.assertEqual(row[5], "the same rule and N", row)
                rule, setting = row[2].split(", ", 1)
                call_row = rows_by_label(self.text, row[0])["qiro.solve, " + rule]
                self.assertEqual((call_row[1], call_row[4]), (setting, row[6]), row)
                called = number(row[6])
                self.assertAlmostEqual(float(row[-1]), called / scipy,
                                       delta=0.01 * called / scipy + 0.01, msg=row)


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
        self.assertEqual(header[0].count("|") - 1, 9)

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
