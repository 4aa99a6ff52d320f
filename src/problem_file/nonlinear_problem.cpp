/*
 * Holds a problem text together with its sizes and its current reading, and answers the solver's
 * calls from that reading. take_step replaces the reading by one made with the let's value at the
 * new step, so it must run before first_iterate and linearise are asked about that step. Those two
 * only evaluate the reading held and leave it as it is.
 */
#include "problem_file/nonlinear_problem.hpp"

#include <cstdio>
#include <utility>
#include <vector>

#include "problem_file/problem_reader.hpp"
#include "problem_file/problem_tables.hpp"

namespace qiro::problem_file {

namespace {

// The problem text's nonlinear problem on one grid.
class TextNonlinearProblem final : public NonlinearDefinition {
 public:
  TextNonlinearProblem(std::string text, RunSizes sizes, PosedProblem problem)
      : text_(std::move(text)), sizes_(std::move(sizes)), problem_(std::move(problem)) {}

  // STEPS intervals have STEPS + 1 end values, both ends included; without a continuation there is
  // the one problem.
  std::int32_t steps() const override {
    return problem_.continuation ? problem_.continuation->steps + 1 : 1;
  }
  std::string step_text(std::int32_t S) const override {
    if (!problem_.continuation) return "";
    char value[40];
    // The exact value may be an expression such as a fraction of Pi, so evalf() makes it a number
    // before the conversion to double.
    std::snprintf(value, sizeof value, "%.10g",
                  GiNaC::ex_to<GiNaC::numeric>(step_value(S).evalf()).to_double());
    return problem_.continuation->name + " = " + value;
  }
  void take_step(std::int32_t S) override {
    if (!problem_.continuation) return;
    // The name is copied into the pair, as the assignment below replaces the reading that holds
    // it.
    sizes_.let_value = std::make_pair(problem_.continuation->name, step_value(S));
    problem_ = read_problem(text_, sizes_);
  }
  void first_iterate(const std::vector<double>& X, Table<double, 3>& YSOL) override {
    write_guesses(problem_, nodes(X), YSOL);
  }
  void linearise(const std::vector<double>& X, const Table<double, 3>& YSOL, KeqTable& KEQ,
                 PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE, BcoefTable& BCOEF,
                 BnodeTable& BNODE, BvalVector& BVAL) override {
    write_linearisation(problem_, sizes_.A, (sizes_.B - sizes_.A) / sizes_.N,
                                      nodes(X), YSOL, KEQ, PEQ, FEQ, BCODE, BCOEF, BNODE, BVAL);
  }

 private:
  // The let's value at step S: FIRST + (LAST - FIRST)*(S - 1)/STEPS, exact.
  GiNaC::ex step_value(std::int32_t S) const {
    const Continuation& c = *problem_.continuation;
    // S counts from 1: from 0 to 1 in 4 steps, S = 1 gives 0, S = 3 gives 1/2 and S = 5 gives 1.
    return c.first + (c.last - c.first) * GiNaC::numeric(S - 1, c.steps);
  }
  // The nodes X of a mesh, or those of the grid the file was read for.
  std::vector<double> nodes(const std::vector<double>& X) const {
    return X.empty() ? equal_nodes(sizes_.A, sizes_.B, sizes_.N) : X;
  }

  std::string text_;
  RunSizes sizes_;
  PosedProblem problem_;
};

}  // namespace

std::unique_ptr<NonlinearDefinition> nonlinear_problem(std::string text, RunSizes sizes) {
  PosedProblem problem = read_problem(text, sizes);
  return nonlinear_problem(std::move(text), std::move(sizes), problem);
}

std::unique_ptr<NonlinearDefinition> nonlinear_problem(std::string text, RunSizes sizes,
                                                       PosedProblem& problem) {
  // The test comes before the moves, so a linear PROBLEM still holds its terms for the caller.
  if (!problem.nonlinear) return nullptr;
  return std::make_unique<TextNonlinearProblem>(std::move(text), std::move(sizes),
                                                std::move(problem));
}

}  // namespace qiro::problem_file
