"""scripts/bench-sparse.py --small against this build: the two solves agree to rounding on
every workload, the speed table gives each workload's order NT, and its reader of the CSV stops
on a format it does not know."""
import unittest

from script_test_support import BUILD_DIR, load_script, run_script, table_rows

BENCH_SPARSE = "bench-sparse.py"
AGREEMENT_PROBLEMS = ("built-in problem", "forced_oscillator", "foundation_beam", "heat_chain",
                      "bessel", "heat_chain R=100")


class BenchSparseSmall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        process = run_script(BENCH_SPARSE, BUILD_DIR, "--small")
        if process.returncode != 0:
            raise AssertionError("scripts/bench-sparse.py failed:\n" + process.stderr)
        cls.output = process.stdout

    def test_the_two_solves_agree_to_rounding(self):
        rows = table_rows(self.output, "Agreement")
        self.assertEqual([(row[0], row[1]) for row in rows],
                         [(title, mdl) for title in AGREEMENT_PROBLEMS for mdl in ("1", "2")])
        for row in rows:
            self.assertLess(float(row[2]), 1e-9, row)
            self.assertEqual(row[3], "4", row)
            self.assertEqual(row[7], "0", row)

    def test_the_speed_table_gives_each_workload_with_its_order(self):
        # NT = (N + 1) R + T: the built-in problem (R = 2, T = 4) at N = 100 and the heat chain
        # of R = T = 10 at N = 100.
        rows = table_rows(self.output, "Speed and memory")
        self.assertEqual([(row[0], row[1]) for row in rows],
                         [("built-in N=100", "206"), ("heat chain R=10 N=100", "1020")])
        for row in rows:
            for seconds_or_mib in row[2:6]:
                self.assertGreaterEqual(float(seconds_or_mib), 0.0, row)
            self.assertGreater(float(row[3]), 1.0, row)
            self.assertGreater(float(row[5]), 1.0, row)


class BenchSparseReaders(unittest.TestCase):
    def setUp(self):
        self.bench_sparse = load_script(BENCH_SPARSE)

    def test_the_csv_reader_keeps_each_derivative_over_the_nodes(self):
        values = self.bench_sparse.solution(
            "unknown,node,x,d0,d1\n1,0,0,1.5,2\n1,1,0.5,2.5,\n2,0,0,-1,3\n")
        self.assertEqual(values, {(1, 0): [1.5, 2.5], (1, 1): [2.0], (2, 0): [-1.0],
                                  (2, 1): [3.0]})

    def test_a_csv_with_other_columns_stops_the_script(self):
        with self.assertRaises(SystemExit) as stop:
            self.bench_sparse.solution("node,unknown,x,d0\n0,1,0,1.5\n")
        self.assertIn("another format", str(stop.exception))

    def test_fields_one_unit_apart_are_ties_and_others_are_counted_apart(self):
        dense = " NODE   .12345E+01   .50000E+00\r\n"
        sparse = " NODE   .12346E+01   .50100E+00\r\n"
        self.assertEqual(self.bench_sparse.compare_reports(dense, sparse), (1, 0, 1))

    def test_a_report_without_fields_stops_the_script(self):
        with self.assertRaises(SystemExit):
            self.bench_sparse.compare_reports(" QIRO DONE\r\n", " QIRO DONE\r\n")


if __name__ == "__main__":
    unittest.main()
