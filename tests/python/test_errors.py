"""The ends of a solve as exceptions of qiro with the program's own messages; nothing printed;
two solves on two threads at once give the bits of one after the other."""

import threading

import numpy as np
import pytest

import qiro
from conftest import SOURCE_DIR

OSCILLATOR = """equation 1: y1'' + y1 = 2*cos(x)
condition 1: y1(A) = 0
condition 2: y1(B) = (1 + B)*sin(B)
"""


@pytest.mark.parametrize("text, line, column, message", [
    (OSCILLATOR.replace("cos(x)", "cos(z)"), 1, 31, "QIRO-PROBLEM.DAT:1:31: unknown name 'z'"),
    (OSCILLATOR.replace("condition 2", "condition 1"), 3, None,
     "QIRO-PROBLEM.DAT:3: condition 1 is given twice (first on line 2)"),
    (OSCILLATOR.replace("y1(B) =", "y1''(B) ="), 3, 14,
     "QIRO-PROBLEM.DAT:3:14: condition 2 takes y1'', but y1 has the order 2 in the equations: "
     "a condition takes its orders 0..1"),
])
def test_mistakes_in_the_problem_text(text, line, column, message):
    with pytest.raises(qiro.ProblemError) as raised:
        qiro.solve(text, (0.0, 1.0), 10)
    assert str(raised.value) == message
    assert (raised.value.line, raised.value.column) == (line, column)


def test_problem_naming_R_needs_orders():
    with pytest.raises(qiro.ProblemError, match="needs orders="):
        qiro.solve(SOURCE_DIR / "examples" / "heat_chain" / "QIRO-PROBLEM.DAT", (0.0, 1.0), 20)


def test_singular_system():
    # y'' = 0 with only its slope given at both ends: y + c solves it for every c.
    text = "equation 1: y1'' = 0\ncondition 1: y1'(A) = 0\ncondition 2: y1'(B) = 0\n"
    with pytest.raises(qiro.SingularError) as raised:
        qiro.solve(text, (0.0, 1.0), 10)
    assert str(raised.value) == "ERROR--BECAUSE KWJ=1,MATRIX C1 IS SINGULAR"


def test_storage_beyond_the_machine():
    # The dense C1 of 10^8 + 3 rows would take 8e16 bytes.
    with pytest.raises(qiro.StorageError) as raised:
        qiro.solve(OSCILLATOR, (0.0, 1.0), 100_000_000)
    assert str(raised.value).startswith("F6773: ")
    assert isinstance(raised.value, MemoryError)


@pytest.mark.parametrize("arguments, error", [
    (dict(rule=3), ValueError), (dict(n=2), ValueError), (dict(n=0, rule=1), ValueError),
    (dict(n=10.0), TypeError), (dict(orders=[-1]), ValueError), (dict(aux=[1, 2]), ValueError),
    (dict(threads=-1), ValueError), (dict(estimate=True, orders=[2.5]), TypeError),
])
def test_arguments_outside_what_the_solver_takes(arguments, error):
    with pytest.raises(error):
        qiro.solve(OSCILLATOR, (0.0, 1.0), **dict(dict(n=10), **arguments))


def test_exception_classes():
    for kind in (qiro.ProblemError, qiro.SingularError, qiro.StorageError, qiro.ConvergenceError):
        assert issubclass(kind, qiro.Error)


def test_nothing_is_printed_and_no_file_written(capfd, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    qiro.solve(OSCILLATOR, (0.0, 1.0), 10, estimate=True, tables=True, report=True)
    with pytest.raises(qiro.SingularError):
        qiro.solve("equation 1: y1'' = 0\ncondition 1: y1'(A) = 0\ncondition 2: y1'(B) = 0",
                   (0.0, 1.0), 10)
    assert capfd.readouterr() == ("", "")
    assert list(tmp_path.iterdir()) == []


def test_two_threads_at_once_give_the_bits_of_one_after_the_other():
    beam = SOURCE_DIR / "examples" / "foundation_beam" / "QIRO-PROBLEM.DAT"
    chain = (SOURCE_DIR / "examples" / "heat_chain" / "QIRO-PROBLEM.DAT").read_text()
    calls = [
        lambda: qiro.solve(beam, (0.0, 1.0), 400, estimate=True, threads=2),
        lambda: qiro.solve(chain, (0.0, 1.0), 200, orders=[1] * 10, aux=[1] + [0] * 9,
                           sparse=True, report=True),
    ]
    alone = [call() for call in calls]
    together = [None, None]

    def run(i):
        together[i] = calls[i]()

    for _ in range(3):
        threads = [threading.Thread(target=run, args=(i,)) for i in range(2)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for a, b in zip(alone, together):
            assert all(np.array_equal(ya, yb) for ya, yb in zip(a.y, b.y))
            assert a.report == b.report
            assert (a.estimate is None) == (b.estimate is None)
            if a.estimate is not None:
                for field in a.estimate.dtype.names:
                    assert np.array_equal(a.estimate[field], b.estimate[field],
                                          equal_nan=a.estimate[field].dtype.kind == "f")


def test_thread_count_does_not_change_the_bits():
    beam = SOURCE_DIR / "examples" / "foundation_beam" / "QIRO-PROBLEM.DAT"
    one = qiro.solve(beam, (0.0, 1.0), 600, threads=1)
    four = qiro.solve(beam, (0.0, 1.0), 600, threads=4)
    assert all(np.array_equal(a, b) for a, b in zip(one.y, four.y))
