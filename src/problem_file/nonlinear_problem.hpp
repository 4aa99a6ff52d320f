// The nonlinear problem of a problem text on one grid (problem/linearisation.hpp): its exact
// linearisation at every iterate, its guesses as the first iterate, and the steps of its
// continuation, each step the text read anew with the let's value of that step. qiro-expr's
// NONLINEAR_DEFINITION builds one from its problem file, the Python module from its text.
//
// The algebra (GiNaC) is read at construction, at every step of the continuation, in
// step_text and at destruction; the linearisation and the first iterate go through the
// compiled evaluators only. A caller with threads holds its lock of the language around the
// first ones.
#pragma once

#include <memory>
#include <string>

#include "problem/linearisation.hpp"
#include "problem_file/posed_problem.hpp"

namespace qiro::problem_file {

// The nonlinear problem of TEXT read for SIZES, at the first step of its continuation; null
// when read_problem finds it linear (PROBDEF poses it).
// Throws ProblemError for a mistake in the text, as read_problem does.
std::unique_ptr<NonlinearDefinition> nonlinear_problem(std::string text, RunSizes sizes);

// The same from PROBLEM, read_problem's reading of TEXT for SIZES, which it takes; null when
// PROBLEM is linear (PROBLEM is then left as it is).
std::unique_ptr<NonlinearDefinition> nonlinear_problem(std::string text, RunSizes sizes,
                                                       PosedProblem& problem);

}  // namespace qiro::problem_file
