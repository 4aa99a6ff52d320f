"""A problem given as the tables themselves, indexed as the problem routine indexes them: the
forced oscillator y'' + y = 2 cos x on [0, 2], y(0) = 0 and y(2) = 3 (exact solution
y = (1 + x) sin x + a sin x, a = 3/sin 2 - 3), posed once as arrays and once as problem text, gives the same bits; C and
Fortran order, integer and real dtypes are taken alike; the arrays handed back have the
documented shapes and dtypes."""

import math

import numpy as np
import pytest

import qiro

A, B, N = 0.0, 2.0, 40
TEXT = """
equation 1:  y1'' + y1 = 2*cos(x)
condition 1: y1(A) = 0
condition 2: y1(B) = 3
"""


def oscillator_tables(order="C"):
    R, T, MM = 1, 2, 2
    H = (B - A) / N
    x = np.arange(N + 1) * H + A            # the nodes as the problem file's tables take them
    KEQ = np.zeros((R, R, MM + 1), dtype=np.int32, order=order)
    PEQ = np.zeros((R, R, MM + 1, N + 1), order=order)
    KEQ[0, 0, 0] = KEQ[0, 0, 2] = 1         # KEQ(1,1,0), KEQ(1,1,2)
    PEQ[0, 0, 0, :] = PEQ[0, 0, 2, :] = 1.0
    # math.cos is the C library's, as the problem file's evaluator calls it.
    FEQ = np.asarray([[2 * math.cos(v) for v in x]], order=order)
    BCODE = np.array([[0.08888888], [1.08888888]], order=order)   # y1 at A; y1 at the last node
    BNODE = np.zeros((T, R), dtype=np.int64, order=order)
    BCOEF = np.zeros((T, R, MM + 1), order=order)
    BCOEF[0, 0, 0] = BCOEF[1, 0, 0] = 1.0
    BVAL = np.array([0.0, 3.0])
    return dict(KEQ=KEQ, PEQ=PEQ, FEQ=FEQ, BCODE=BCODE, BNODE=BNODE, BCOEF=BCOEF, BVAL=BVAL)


@pytest.mark.parametrize("order", ["C", "F"])
def test_tables_give_the_bits_of_the_problem_text(order):
    from_tables = qiro.solve(oscillator_tables(order), (A, B), N)
    from_text = qiro.solve(TEXT, (A, B), N)
    assert from_tables.orders == (2,)
    assert np.array_equal(from_tables.y[0], from_text.y[0])
    assert np.array_equal(from_tables.x, from_text.x)
    x = from_tables.x
    exact = (1 + x) * np.sin(x) + (3 / math.sin(2.0) - 3) * np.sin(x)
    assert np.max(np.abs(from_tables.y[0][0] - exact)) < 1e-5


def test_arrays_out_have_their_shapes_and_dtypes():
    sol = qiro.solve(TEXT, (A, B), N)
    assert sol.x.shape == (N + 1,) and sol.x.dtype == np.float64
    assert len(sol.y) == 1
    assert sol.y[0].shape == (3, N + 1) and sol.y[0].dtype == np.float64
    assert sol.y[0].flags.c_contiguous and sol.y[0].flags.writeable
    assert sol.x[0] == A and sol.x[-1] == B
    assert sol.estimate is None and sol.report is None and sol.tables is None


def test_full_extents_of_the_condition_tables_are_taken():
    tables = oscillator_tables()
    BCOEF = np.zeros((100, 100, 3))
    BCOEF[:2, :1, :] = tables["BCOEF"]
    BNODE = np.zeros((2, 100), dtype=np.int32)
    full = dict(tables, BCOEF=BCOEF, BNODE=BNODE)
    assert np.array_equal(qiro.solve(full, (A, B), N).y[0], qiro.solve(tables, (A, B), N).y[0])


@pytest.mark.parametrize("change, error, text", [
    (dict(FEQ=np.full((1, N + 1), np.inf)), qiro.ProblemError, "FEQ(1,0) is infinite"),
    (dict(PEQ=np.zeros((1, 1, 3, N))), ValueError, "PEQ must have the shape (1, 1, 3, 41)"),
    (dict(KEQ=np.zeros((1, 1, 3))), TypeError, "KEQ must be an integer array"),
    (dict(BVAL=np.array(["a", "b"])), TypeError, "BVAL must be a real array"),
])
def test_tables_that_are_refused(change, error, text):
    with pytest.raises(error) as raised:
        qiro.solve(dict(oscillator_tables(), **change), (A, B), N, orders=[2])
    assert text in str(raised.value)


def test_a_missing_table_is_named():
    tables = oscillator_tables()
    del tables["BVAL"]
    with pytest.raises(ValueError, match="needs BVAL"):
        qiro.solve(tables, (A, B), N)
