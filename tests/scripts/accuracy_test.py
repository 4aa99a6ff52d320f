"""scripts/accuracy.py against this build: its tables show the orders of the two integration
rules and an error estimate close to the true error, and its readers of the report and the CSV
stop on a format they do not know."""
import os
import subprocess
import tempfile
import unittest

from script_test_support import BUILD_DIR, SOURCE_DIR, load_script, run_script

ACCURACY = "accuracy.py"
ESTIMATE_TITLES = ("built-in problem", "forced oscillator", "Bessel's equation",
                   "foundation beam", "heat chain, R = 10")


def example_rows(output):
    """{example title: [(MDL, N, error at A, its order or None)]} of the accuracy tables."""
    tables, title = {}, None
    for line in output.split("\n"):
        if line.startswith("error estimate"):
            break
        if line and not line.startswith(" "):
            title = line.split("  (")[0]
            tables[title] = []
        elif title and line.split() and line.split()[0].isdigit():
            cells = line.split()
            tables[title].append((int(cells[0]), int(cells[1]), float(cells[-2 if len(cells) == 7
                                                                              else -1]),
                                  float(cells[6]) if len(cells) == 7 else None))
    return tables


def estimate_rows(output):
    """[(problem, MDL, N, ratio estimate / true error or None, flags)] of the estimate table;
    the ratio is None where every derivative is solved to rounding."""
    rows = []
    for line in output.split("error estimate")[1].split("\n")[2:]:
        if not line:
            continue
        rest = line[33:]
        if rest.startswith("(every derivative solved to rounding)"):
            ratio, flags = None, rest.split()[6:]
        else:
            ratio, flags = float(rest.split()[3]), rest.split()[6:]
        rows.append((line[2:21].strip(), int(line[23:26]), int(line[28:31]), ratio, flags))
    return rows


class AccuracyTables(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        process = run_script(ACCURACY, BUILD_DIR)
        if process.returncode != 0:
            raise AssertionError("scripts/accuracy.py failed:\n" + process.stderr)
        cls.output = process.stdout

    def test_the_error_at_a_falls_at_the_order_of_each_rule(self):
        # The trapezoidal rule (MDL 1) is of order 2, the cubic rule (MDL 2) of order 4: where N
        # grows from 80 to 100 the error's observed order is close to 2 and to 4.
        tables = example_rows(self.output)
        self.assertEqual(len(tables), 2)
        for title, rows in tables.items():
            self.assertEqual([(mdl, n) for mdl, n, _, _ in rows],
                             [(mdl, n) for mdl in (1, 2) for n in (10, 20, 40, 80, 100)], title)
            last = {mdl: order for mdl, n, _, order in rows if n == 100}
            self.assertAlmostEqual(last[1], 2.0, delta=0.05, msg=title)
            self.assertAlmostEqual(last[2], 4.0, delta=0.2, msg=title)
            for before, after in zip(rows, rows[1:]):
                if before[0] == after[0]:
                    self.assertLess(after[2], before[2], title)

    def test_the_estimate_approaches_the_true_error_on_fine_grids(self):
        # At N = 160 both rules are in their asymptotic range on every problem: the estimate
        # from the coarser grids is within a tenth of the true error, with no flag. The cubic
        # rule integrates the built-in problem's polynomials exactly: nothing but rounding.
        rows = estimate_rows(self.output)
        self.assertEqual([(title, mdl, n) for title, mdl, n, _, _ in rows],
                         [(title, mdl, n) for title in ESTIMATE_TITLES for mdl in (1, 2)
                          for n in (20, 40, 80, 160)])
        for title, mdl, n, ratio, flags in rows:
            if title == "built-in problem" and mdl == 2:
                self.assertIsNone(ratio, (title, mdl, n))
            elif n == 160:
                self.assertAlmostEqual(ratio, 1.0, delta=0.1, msg=(title, mdl))
                self.assertEqual(flags, [], (title, mdl))


class AccuracyReaders(unittest.TestCase):
    def setUp(self):
        self.accuracy = load_script(ACCURACY)

    def test_report_values_are_the_csv_values_to_five_digits(self):
        with tempfile.TemporaryDirectory() as directory:
            with open(os.path.join(SOURCE_DIR, "sample", "QIRO-INPUT.DAT")) as sample:
                with open(os.path.join(directory, "QIRO-INPUT.DAT"), "w") as input_file:
                    input_file.write(sample.read())
            subprocess.run([os.path.join(BUILD_DIR, "qiro"), "--csv", "s.csv"], cwd=directory,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
            with open(os.path.join(directory, "QIRO-OUTPUT.DAT"), newline="") as report:
                values = self.accuracy.printed_values(report.read())
            rows = self.accuracy.read_csv(os.path.join(directory, "s.csv"),
                                          self.accuracy.SOLUTION_HEADER)
        exact = {(int(cells[0]), k, int(cells[1])): float(cell)
                 for cells in rows for k, cell in enumerate(cells[3:]) if cell}
        self.assertEqual(set(values), set(exact))
        for key, (value, field) in values.items():
            self.assertLessEqual(abs(value - exact[key]), self.accuracy.rounding(field) * 1.0001,
                                 key)

    def test_a_report_without_result_tables_stops_the_script(self):
        with self.assertRaises(SystemExit) as stop:
            self.accuracy.printed_values(" QIRO\r\n NODES  X  Y\r\n")
        self.assertIn("no result table", str(stop.exception))

    def test_a_csv_with_other_columns_stops_the_script(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "e.csv")
            with open(path, "w") as table:
                table.write("unknown,order,estimate,flag\n1,0,1e-3,\n")
            with self.assertRaises(SystemExit) as stop:
                self.accuracy.read_csv(path, self.accuracy.ESTIMATE_HEADER)
            self.assertIn("another format", str(stop.exception))

    def test_a_missing_program_is_named_with_its_build_command(self):
        with tempfile.TemporaryDirectory() as directory:
            process = run_script(ACCURACY, directory)
        self.assertNotEqual(process.returncode, 0)
        self.assertIn("qiro-example-forced_oscillator is missing: build it with", process.stderr)


if __name__ == "__main__":
    unittest.main()
