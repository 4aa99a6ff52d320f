// The entries of the problem tables that PROBDEF must write: marked before it runs, so that an
// entry it leaves alone can be told from every value it writes, and checked when it returns.
#pragma once

#include "solver/core_tables.hpp"

namespace qiro {

// Fills PEQ, FEQ and BCOEF with the marker of an unwritten entry: a quiet NaN with a payload of
// its own, which no arithmetic on numbers produces (and which arithmetic on the marker carries
// on, so that an entry computed from an unwritten one counts as unwritten too).
//   tables  in/out  PEQ, FEQ, BCOEF: every entry the marker on return
void mark_unwritten_entries(ProblemTables& tables);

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
