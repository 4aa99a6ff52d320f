// The entries of the problem tables that PROBDEF must write: marked before it runs, so that an
// entry it leaves alone can be told from every value it writes, and checked when it returns.
#pragma once

#include "problem/probdef.hpp"
#include "solver/core_tables.hpp"

namespace qiro {

// Fills PEQ and FEQ with the marker of an unwritten entry: a quiet NaN with a payload of its
// own, which no arithmetic on numbers produces (and which arithmetic on the marker carries on,
// so that an entry computed from an unwritten one counts as unwritten too).
//   tables  in/out  PEQ, FEQ: every entry the marker on return
void mark_unwritten_equation_entries(ProblemTables& tables);

// Gives the marker to every entry of BCOEF: at once to the conditions 1..T and unknowns
// 1..R of the run, which hold every entry that the checks and the assembly read, and to the
// others (BCOEF's extents are 100 by 100) when the view of BCOEF that the problem definition
// receives first reaches one of them. The fill returned must be handed to that view and live
// as long as it.
//   shape   in      T, R
//   tables  in/out  BCOEF: the marker in the conditions and unknowns of the run on return
DeferredFill<double, 3> mark_unwritten_condition_weights(const SystemShape& shape,
                                                         ProblemTables& tables);

// Checks the entries that the assembly reads, in this order: PEQ(i,j,k,l) where KEQ(i,j,k) = 1
// and k <= MORD(j); FEQ(i,l); BCOEF(c,j,d) for every order d that the code BCODE(c,j) names at
// a node that it keeps (the same decoding as the assembly); BVAL(c). Each table is walked with
// its first index slowest.
//   shape   in  sizes of the system and MORD
//   tables  in  the problem tables as PROBDEF left them
// Throws RunRejected for the first entry that holds the marker ("FEQ(1,3) was not written")
// or is not finite ("FEQ(1,3) is infinite", "FEQ(1,3) is not a number"), and with the texts of
// the decoding for a condition code that names no order of its unknown or a node beyond N.
void check_problem_entries(const SystemShape& shape, const ProblemTables& tables);

}  // namespace qiro
