"""The exceptions of qiro: every end of a solve that is not a solution."""

import re

__all__ = ["Error", "ProblemError", "SingularError", "StorageError", "ConvergenceError"]

# "QIRO-PROBLEM.DAT:3:24: unknown name 'kapa'", "QIRO-PROBLEM.DAT:5: equation 1 ..."
_PLACE = re.compile(r"^[^:]*\.DAT:(\d+)(?::(\d+))?: ")


class Error(Exception):
    """A solve that ended without a solution; the message is the program's own."""


class ProblemError(Error):
    """A problem that qiro refuses: a mistake in the problem text (line and column where it
    lies in one place, else None), or tables that break their contract."""

    def __init__(self, message):
        super().__init__(message)
        place = _PLACE.match(message)
        self.line = int(place.group(1)) if place else None
        self.column = int(place.group(2)) if place and place.group(2) else None


class SingularError(Error):
    """The discrete system is singular: "ERROR--BECAUSE KWJ=1,MATRIX C1 IS SINGULAR"."""


class StorageError(Error, MemoryError):
    """The tables of the solve do not fit the memory the process may use."""


class ConvergenceError(Error):
    """The iteration of a nonlinear problem did not converge."""
