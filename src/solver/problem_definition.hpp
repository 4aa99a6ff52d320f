// A call of a problem definition (PROBDEF, a MeshProblem, or a caller's own) and the end of
// a run that each of its failures makes.
#pragma once

#include <functional>

#include "solver/core_tables.hpp"

namespace qiro {

// Runs DEFINITION, a call of the problem definition, and ends the run with what it throws:
// RunRejected, with a text that can stand in a record of the report, for an index outside a
// table, a ProblemError or any other exception; RunTimeError F6773 when it runs out of
// storage; the program's own ends of a run (RunTimeError, RunRejected, RunStopped) as they are;
// an order of the equations that disagrees with the input's, naming the unknown of SHAPE.
void run_problem_definition(const SystemShape& shape, const std::function<void()>& definition);

}  // namespace qiro
