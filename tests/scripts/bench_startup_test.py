"""scripts/bench-startup.py against this build, in a few runs: a row for the empty process and
one for qiro-expr on every workload, with a time, the same less the empty process's, and the
page faults of a run."""
import os
import unittest

from script_test_support import BUILD_DIR, run_script

WORKLOADS = ("bessel", "forced_oscillator", "foundation_beam", "heat_chain", "sample")


class BenchStartup(unittest.TestCase):
    def test_every_workload_has_its_rows(self):
        if not os.access(os.path.join(BUILD_DIR, "qiro-expr"), os.X_OK):
            self.skipTest("qiro-expr is not built")
        process = run_script("bench-startup.py", BUILD_DIR, "--runs", "3")
        self.assertEqual(process.returncode, 0, process.stderr)
        rows = [[cell.strip() for cell in line.strip("|").split("|")]
                for line in process.stdout.splitlines() if line.startswith("| ")][1:]
        self.assertEqual([(row[0], row[1]) for row in rows],
                         [(w, p) for w in WORKLOADS for p in ("empty process", "qiro-expr")])
        for row in rows:
            self.assertGreater(float(row[2]), 0.0, row)
            self.assertGreater(float(row[4]), 0.0, row)
            self.assertEqual(row[5], "-", row)
        for empty, program in zip(rows[::2], rows[1::2]):
            self.assertEqual(float(empty[3]), 0.0, empty)
            self.assertAlmostEqual(float(program[3]), float(program[2]) - float(empty[2]),
                                   delta=0.011, msg=program)

    def test_a_program_that_is_not_there_stops_it(self):
        process = run_script("bench-startup.py", BUILD_DIR, "--runs", "1", "--against",
                             os.path.join(BUILD_DIR, "no-such-program"))
        self.assertNotEqual(process.returncode, 0)
        self.assertIn("is not a program", process.stderr)


if __name__ == "__main__":
    unittest.main()
