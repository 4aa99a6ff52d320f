// The Python module qiro._core: the solver of a posed problem (solver/collocation.hpp) called
// in the process, the problem given as problem-file text or as the tables themselves, the
// solution handed back as NumPy arrays. Nothing is printed and no file is touched: the report
// and the listing of the tables are written into strings when asked for, and every end of a
// run becomes a Python exception of the package (qiro/_errors.py).
//
// The problem-file language's algebra (GiNaC) shares objects between the threads of a process
// without locks, so one problem file is read at a time; the solve itself runs without the
// interpreter's lock, beside solves on other threads.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/limits.hpp"
#include "base/process_limits.hpp"
#include "base/run_end.hpp"
#include "driver/guess_file.hpp"
#include "kernels/hermite_interpolation.hpp"
#include "kernels/local_weights.hpp"
#include "problem/mesh_problem.hpp"
#include "problem/probdef.hpp"
#include "problem_file/nonlinear_problem.hpp"
#include "problem_file/problem_reader.hpp"
#include "problem_file/problem_tables.hpp"
#include "report/full_precision.hpp"
#include "report/record_sink.hpp"
#include "report/record_writer.hpp"
#include "report/report_layout.hpp"
#include "report/result_csv.hpp"
#include "solver/collocation.hpp"
#include "solver/conditioning.hpp"
#include "solver/error_estimate.hpp"
#include "solver/linearisation_posing.hpp"
#include "solver/mesh_adaptation/mesh_sequence.hpp"
#include "solver/newton/nonlinear_solve.hpp"
#include "solver/posed_problem.hpp"
#include "solver/problem_entries.hpp"
#include "solver/problem_listing.hpp"
#include "solver/result_section.hpp"
#include "solver/stage_clock.hpp"
#include "solver/storage.hpp"

namespace py = pybind11;

namespace qiro::python {

namespace {

// An end of a call, raised as the exception of the package named by KIND (qiro/_errors.py).
class CallEnd : public std::runtime_error {
 public:
  CallEnd(const char* kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  const char* kind() const { return kind_; }

 private:
  const char* kind_;
};

// Records written into a string, each ended as the file it stands for ends it: CR LF for the
// report, LF for the listing of the tables.
class TextSink final : public OutputSink {
 public:
  explicit TextSink(const char* line_end) : line_end_(line_end) {}
  void write_record(std::string_view record) override {
    text_.append(record);
    text_.append(line_end_);
  }
  void complete() override {}
  std::string& text() { return text_; }

 private:
  const char* line_end_;
  std::string text_;
};

// The sizes and choices of one call.
struct Run {
  double A = 0;
  double B = 0;
  std::int32_t N = 0;
  std::int32_t MDL = 0;
  Table<std::int32_t, 1> MORD;  // (1:R)
  std::vector<std::int32_t> MAUX;
  SolvePath path = SolvePath::kGlobalMatrix;
  std::int32_t rule_order = 0;  // of the local rules (rule_order_accepted); 0: the rule MDL names
  bool estimate = false;
  bool listing = false;
  bool report = false;
  std::int32_t MPT = 0;
  int threads = 0;  // 0: as the program chooses
  MeshControl mesh;  // a tolerance above 0: solved on meshes of their own
  NewtonControls newton;  // of a nonlinear problem
  std::optional<SolutionOnNodes> guess;  // of a nonlinear problem: its first iterate
  std::int32_t R() const { return static_cast<std::int32_t>(MORD.bounds(0).extent()); }
};

// What a call hands back, before it becomes Python objects.
struct Outcome {
  Table<double, 3> YSOL;
  std::vector<double> X;  // the nodes of the mesh YSOL is on; empty for the N equal subintervals
  std::vector<EstimateRow> estimate;
  std::string report;
  std::string listing;
  // The solver's own time: the posing of the problem (as PROBDEF's in a run), the assembly,
  // the solve and the recovery.
  StageTimes times;
};

// One problem file at a time (see the top of this file).
std::mutex& problem_language_lock() {
  static std::mutex lock;
  return lock;
}

Table<std::int32_t, 1> order_table(const std::vector<std::int32_t>& orders) {
  Table<std::int32_t, 1> MORD({Bounds{1, static_cast<std::int64_t>(orders.size())}});
  for (std::size_t j = 0; j < orders.size(); ++j) MORD(static_cast<std::int64_t>(j) + 1) = orders[j];
  return MORD;
}

// The shape of the run's system on N subintervals: MM the largest order (at least 1), T the
// sum of the orders. Throws CallEnd (StorageError) when its order does not fit 32 bits.
SystemShape shape_on(const Run& run, std::int32_t N) {
  std::int32_t MM = 1;
  std::int32_t T = 0;
  for (std::int32_t j = 1; j <= run.R(); ++j) {
    MM = std::max(MM, run.MORD(j));
    T += run.MORD(j);
  }
  const std::int64_t NT = (std::int64_t{N} + 1) * run.R() + T;
  if (NT > std::numeric_limits<std::int32_t>::max()) {
    throw CallEnd("StorageError", "the global system is too large: its order exceeds 2147483647");
  }
  return make_shape(run.R(), MM, N, T, static_cast<std::int32_t>(NT), run.MORD);
}

// Throws RunTimeError F6773, before any table is created, when the dense solve of the run's
// system exceeds the memory the process may use (the sparse path's factors are known only as
// they are formed).
void require_run_storage(const Run& run) {
  if (run.path != SolvePath::kGlobalMatrix) return;
  const SystemShape shape = shape_on(run, run.N);
  require_storage(shape.R, shape.MM, shape.N, shape.T, shape.NT);
}

// The problem of TEXT posed on N subintervals, its tables written as qiro-expr's PROBDEF writes
// them and checked; LISTING, when given, receives every entry that was set. READING, when
// given, holds TEXT read for N (text_definition's reading of a linear problem) or is empty and
// receives that reading, so that the text is read into the algebra once. A linear problem's
// reading holds compiled formulas, none of the algebra: it may be released without the lock.
PosedProblem pose_text(const std::string& text, const Run& run, std::int32_t N,
                       OutputSink* listing,
                       std::optional<problem_file::PosedProblem>* reading = nullptr) {
  PosedProblem problem = create_problem(run.A, run.B, run.MDL, shape_on(run, N));
  problem.rule_order = run.rule_order;
  const SystemShape& shape = problem.shape;
  ProblemTables& tables = problem.tables;
  std::optional<ProblemMarks> marks;
  if (listing != nullptr) marks.emplace(tables);
  mark_unwritten_equation_entries(tables);
  DeferredFill<double, 3> weights = mark_unwritten_condition_weights(shape, tables);
  KeqTable KEQ(tables.KEQ, "KEQ", marks ? &marks->KEQ : nullptr);
  PeqTable PEQ(tables.PEQ, "PEQ", marks ? &marks->PEQ : nullptr);
  FeqTable FEQ(tables.FEQ, "FEQ", marks ? &marks->FEQ : nullptr);
  BcodeTable BCODE(tables.BCODE, "BCODE", marks ? &marks->BCODE : nullptr);
  BcoefTable BCOEF(tables.BCOEF, "BCOEF", marks ? &marks->BCOEF : nullptr, &weights);
  BnodeTable BNODE(tables.BNODE, "BNODE", marks ? &marks->BNODE : nullptr);
  BvalVector BVAL(tables.BVAL, "BVAL", marks ? &marks->BVAL : nullptr);
  {
    const std::lock_guard<std::mutex> hold(problem_language_lock());
    const problem_file::RunSizes sizes{run.A, run.B, shape.R, shape.MM, N, shape.T, run.MAUX};
    std::optional<problem_file::PosedProblem> own;
    std::optional<problem_file::PosedProblem>& read = reading != nullptr ? *reading : own;
    if (!read) read.emplace(problem_file::read_problem(text, sizes));
    problem_file::write_problem_tables(*read, run.A, run.B, N, KEQ, PEQ, FEQ, BCODE, BCOEF,
                                       BNODE, BVAL);
  }
  if (listing != nullptr) write_problem_listing(*listing, shape, tables, *marks);
  check_problem_entries(shape, tables);
  return problem;
}

// The equations of a problem text at the nodes of any mesh, the text read for the run's own
// N equal subintervals (the names N and H of the text are the run's): READING, the text read
// for SIZES (or empty), kept for every mesh while the sizes are the same.
class TextMeshProblem final : public MeshProblem {
 public:
  TextMeshProblem(const std::string& text, const Run& run,
                  std::optional<problem_file::PosedProblem> reading,
                  const problem_file::RunSizes& sizes)
      : text_(text), run_(run), reading_(std::move(reading)), reading_sizes_(sizes) {}
  void pose_equations(const double& A, const double& B, const std::int32_t& R,
                      const std::int32_t& MM, const std::int32_t& N, const std::int32_t& T,
                      const IntVector&, const std::vector<double>& X, KeqTable& KEQ,
                      PeqTable& PEQ, FeqTable& FEQ) const override {
    const std::lock_guard<std::mutex> hold(problem_language_lock());
    const problem_file::RunSizes sizes{A, B, R, MM, N, T, run_.MAUX};
    if (!reading_ || !problem_file::same_reading_sizes(sizes, reading_sizes_)) {
      reading_.reset();
      reading_.emplace(problem_file::read_problem(text_, sizes));
      reading_sizes_ = sizes;
    }
    problem_file::write_problem_equations(*reading_, X, KEQ, PEQ, FEQ);
  }

 private:
  const std::string& text_;
  const Run& run_;
  mutable std::optional<problem_file::PosedProblem> reading_;
  mutable problem_file::RunSizes reading_sizes_;
};

// Solves the problem of TEXT, posed on the run's grid as PROBLEM, on meshes of their own until
// the run's tolerance is met, writes the report and the estimate of the last mesh as RUN asks,
// and fills OUTCOME. Throws CallEnd (Error) with the program's message when the tolerance is
// not met within the bound of the nodes.
void solve_on_text_meshes(const PosedProblem& problem, const std::string& text, const Run& run,
                          std::optional<problem_file::PosedProblem> reading, Outcome& outcome) {
  const SystemShape& shape = problem.shape;
  const TextMeshProblem definition(
      text, run, std::move(reading),
      {run.A, run.B, shape.R, shape.MM, shape.N, shape.T, run.MAUX});
  std::optional<AdaptedSolution> adapted =
      solve_on_meshes(problem, definition, order_table(run.MAUX), run.MPT, run.mesh,
                      &outcome.times);
  if (!adapted) throw CallEnd("SingularError", std::string(kSingularMessage));
  const auto NS = static_cast<std::int32_t>(adapted->X.size() - 1);
  if (run.report) {
    TextSink report("\r\n");
    write_header_block(report, run.A, run.B, shape.R, shape.MM, shape.T, shape.N, run.MDL,
                       run.MPT);
    write_result_section(report, adapted->YSOL, run.MORD, shape.R, shape.MM, NS, run.MPT, run.A,
                         run.B, &adapted->X);
    outcome.report = std::move(report.text());
  }
  const std::string non_finite = first_non_finite_value(shape.R, NS, run.MORD, adapted->YSOL);
  if (!non_finite.empty()) throw CallEnd("Error", non_finite);
  if (!adapted->met) throw CallEnd("Error", tolerance_not_met(run.mesh.tolerance, *adapted));
  if (run.estimate) {
    outcome.estimate = std::move(adapted->estimate);
    if (nearly_singular(adapted->condition, SolvePath::kLocalRules, NS, &adapted->X)) {
      flag_ill_conditioned(outcome.estimate);
    }
  }
  outcome.YSOL = std::move(adapted->YSOL);
  outcome.X = std::move(adapted->X);
}

// The nonlinear problem of a problem text whose readings through the algebra (its
// construction, the steps of its continuation, their texts and its destruction) hold the lock
// of the language; the linearisation and the first iterate go through the compiled evaluators,
// beside those of other threads.
class LockedDefinition final : public NonlinearDefinition {
 public:
  explicit LockedDefinition(std::unique_ptr<NonlinearDefinition> definition)
      : definition_(std::move(definition)) {}
  ~LockedDefinition() override {
    const std::lock_guard<std::mutex> hold(problem_language_lock());
    definition_.reset();
  }
  std::int32_t steps() const override { return definition_->steps(); }
  std::string step_text(std::int32_t S) const override {
    const std::lock_guard<std::mutex> hold(problem_language_lock());
    return definition_->step_text(S);
  }
  void take_step(std::int32_t S) override {
    const std::lock_guard<std::mutex> hold(problem_language_lock());
    definition_->take_step(S);
  }
  void first_iterate(const std::vector<double>& X, Table<double, 3>& YSOL) override {
    definition_->first_iterate(X, YSOL);
  }
  void linearise(const std::vector<double>& X, const Table<double, 3>& YSOL, KeqTable& KEQ,
                 PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE, BcoefTable& BCOEF,
                 BnodeTable& BNODE, BvalVector& BVAL) override {
    definition_->linearise(X, YSOL, KEQ, PEQ, FEQ, BCODE, BCOEF, BNODE, BVAL);
  }

 private:
  std::unique_ptr<NonlinearDefinition> definition_;
};

// The nonlinear problem of TEXT on the grid of SHAPE, as qiro-expr's NONLINEAR_DEFINITION
// builds it from its problem file; null for a linear one, whose reading then goes to LINEAR
// when it is given.
std::unique_ptr<NonlinearDefinition> text_definition(
    const std::string& text, const Run& run, const SystemShape& shape,
    std::optional<problem_file::PosedProblem>* linear = nullptr) {
  problem_file::RunSizes sizes{run.A, run.B, shape.R, shape.MM, shape.N, shape.T, run.MAUX};
  std::unique_ptr<NonlinearDefinition> read;
  {
    const std::lock_guard<std::mutex> hold(problem_language_lock());
    problem_file::PosedProblem problem = problem_file::read_problem(text, sizes);
    read = problem_file::nonlinear_problem(text, std::move(sizes), problem);
    if (!read && linear != nullptr) linear->emplace(std::move(problem));
  }
  if (!read) return nullptr;
  return std::make_unique<LockedDefinition>(std::move(read));
}

// The report of a nonlinear problem's solution: the header, the result section and the record
// of Newton's method, as TORVEX writes them.
std::string nonlinear_report(const Run& run, const SystemShape& shape,
                             const NonlinearSolution& solution) {
  TextSink report("\r\n");
  write_header_block(report, run.A, run.B, shape.R, shape.MM, shape.T, shape.N, run.MDL,
                     run.MPT);
  write_result_section(report, solution.YSOL, run.MORD, shape.R, shape.MM,
                       solution.N(shape.N), run.MPT, run.A, run.B, solution.X());
  write_list(report, {newton_record(solution.continued)});
  return std::move(report.text());
}

// The estimate of a nonlinear problem's solution on the run's grid, FRAME: Newton's method on
// the coarser grids (nonlinear_estimate), each posed from TEXT.
std::vector<EstimateRow> text_nonlinear_estimate(const PosedProblem& frame,
                                                 const PosedProblem& listed,
                                                 const NonlinearSolution& solution,
                                                 const std::string& text, const Run& run) {
  const NonlinearOnGrid on_grid = [&](const PosedProblem& coarser) {
    return text_definition(text, run, coarser.shape);
  };
  std::vector<EstimateRow> estimate = nonlinear_estimate(
      frame, conditions_of(listed), on_grid, solution.YSOL, run.path, run.newton);
  if (nearly_singular(solution.condition, run.path, frame.shape.N)) flag_ill_conditioned(estimate);
  return estimate;
}

// Solves the nonlinear problem of DEFINITION, read from TEXT for the run's grid, by Newton's
// method through its continuation (and on meshes of their own with a tolerance), as TORVEX
// solves it; writes the report, the listing of the last linearisation and the estimate as RUN
// asks, and fills OUTCOME. Throws CallEnd (ConvergenceError) with the program's message when
// the method fails, (Error) when a tolerance is not met.
void solve_nonlinear_text(NonlinearDefinition& definition, const std::string& text,
                          const Run& run, Outcome& outcome) {
  const PosedProblem frame{run.A, run.B, run.MDL, shape_on(run, run.N), {}, run.rule_order, {}};
  const SystemShape& shape = frame.shape;
  NonlinearRun nonlinear{run.path, run.mesh, run.MPT, {}, &outcome.times};
  nonlinear.settings.controls = run.newton;
  nonlinear.settings.guess = run.guess ? &*run.guess : nullptr;
  std::optional<NonlinearSolution> solution;
  try {
    solution = solve_nonlinear_problem(definition, frame, nonlinear);
  } catch (const NewtonStop& stop) {
    throw CallEnd("ConvergenceError", stop.failure.what());
  }
  if (!solution) throw CallEnd("SingularError", std::string(kSingularMessage));
  const std::int32_t NS = solution->N(shape.N);
  PosedProblem listed = create_problem(run.A, run.B, run.MDL, qiro::shape_on(shape, NS));
  listed.rule_order = run.rule_order;
  if (solution->adapted) listed.X = solution->adapted->X;
  TextSink tables("\n");
  pose_linearisation(listed, definition, solution->YSOL, run.listing ? &tables : nullptr);
  outcome.listing = std::move(tables.text());
  if (run.report) outcome.report = nonlinear_report(run, shape, *solution);
  const std::string non_finite = first_non_finite_value(shape.R, NS, run.MORD, solution->YSOL);
  if (!non_finite.empty()) throw CallEnd("Error", non_finite);
  if (solution->adapted && !solution->adapted->met) {
    throw CallEnd("Error", tolerance_not_met(run.mesh.tolerance, *solution->adapted));
  }
  if (run.estimate && solution->adapted) {
    outcome.estimate = std::move(solution->adapted->estimate);
    if (nearly_singular(solution->condition, SolvePath::kLocalRules, NS, solution->X())) {
      flag_ill_conditioned(outcome.estimate);
    }
  } else if (run.estimate) {
    outcome.estimate = text_nonlinear_estimate(frame, listed, *solution, text, run);
  }
  outcome.YSOL = std::move(solution->YSOL);
  if (solution->adapted) outcome.X = std::move(solution->adapted->X);
}

// Solves the posed problem, writes the report and the estimate as RUN asks, and fills OUTCOME.
// POSE_ON poses the same problem on a coarser grid, for the estimate.
void solve_posed(PosedProblem& problem, const Run& run, const ProblemOnGrid* pose_on,
                 Outcome& outcome) {
  const SystemShape shape = problem.shape;
  const RunConditions conditions = run.estimate ? conditions_of(problem) : RunConditions{};
  double condition = 0;
  std::optional<Table<double, 3>> YSOL =
      solve_collocation(problem, run.path, &outcome.times, &condition);
  if (!YSOL) throw CallEnd("SingularError", std::string(kSingularMessage));
  if (run.report) {
    TextSink report("\r\n");
    write_header_block(report, run.A, run.B, shape.R, shape.MM, shape.T, shape.N, run.MDL,
                       run.MPT);
    write_result_section(report, *YSOL, run.MORD, shape.R, shape.MM, shape.N, run.MPT, run.A,
                         run.B);
    outcome.report = std::move(report.text());
  }
  const std::string non_finite = first_non_finite_value(shape.R, shape.N, run.MORD, *YSOL);
  if (!non_finite.empty()) throw CallEnd("Error", non_finite);
  if (run.estimate) {
    outcome.estimate = estimate_error(problem, conditions, *pose_on, run.path, *YSOL);
    if (nearly_singular(condition, run.path, shape.N)) flag_ill_conditioned(outcome.estimate);
  }
  outcome.YSOL = std::move(*YSOL);
}

// Runs BODY, turning every end of a run into the CallEnd of its exception.
template <class Body>
void as_call(Body body) {
  try {
    body();
  } catch (const CallEnd&) {
    throw;
  } catch (const RunRejected& rejection) {
    std::string_view text = rejection.what();
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    throw CallEnd("ProblemError", std::string(text));
  } catch (const RunTimeError& error) {
    const bool storage = error.number() == static_cast<int>(ErrorNumber::kNoTableStorage) ||
                         error.number() == static_cast<int>(ErrorNumber::kNoArrayStorage);
    throw CallEnd(storage ? "StorageError" : "Error",
                  "F" + std::to_string(error.number()) + ": " + error.what());
  } catch (const RunStopped&) {
    throw CallEnd("Error", "the solve stopped");
  } catch (const std::bad_alloc&) {
    throw CallEnd("StorageError", "storage exhausted");
  }
}

// The run of a call. Local rules of a chosen order, as --order, exist on the local-rule path
// only: RULE_ORDER other than 0 takes that path.
Run run_of(double A, double B, std::int32_t N, std::int32_t MDL,
           const std::vector<std::int32_t>& orders, std::vector<std::int32_t> aux, bool sparse,
           std::int32_t rule_order, std::int32_t MPT, int threads) {
  Run run;
  run.A = A;
  run.B = B;
  run.N = N;
  run.MDL = MDL;
  run.MORD = order_table(orders);
  run.MAUX = std::move(aux);
  run.path = sparse || rule_order != 0 ? SolvePath::kLocalRules : SolvePath::kGlobalMatrix;
  run.rule_order = rule_order;
  run.MPT = MPT;
  run.threads = threads;
  return run;
}

// The number of subintervals of OUTCOME's solution.
std::int32_t subintervals(const Run& run, const Outcome& outcome) {
  return outcome.X.empty() ? run.N : static_cast<std::int32_t>(outcome.X.size() - 1);
}

// The nodes of OUTCOME's solution as the report and the CSV give them: ((B-A)*l)/N + A, or
// those of its mesh.
py::array_t<double> nodes(const Run& run, const Outcome& outcome) {
  const std::int32_t N = subintervals(run, outcome);
  const std::vector<double>* X = outcome.X.empty() ? nullptr : &outcome.X;
  py::array_t<double> x(N + 1);
  auto out = x.mutable_unchecked<1>();
  for (std::int32_t l = 0; l <= N; ++l) out(l) = node_abscissa(l, N, run.A, run.B, X);
  return x;
}

// Unknown j of YSOL as a (MORD(j)+1, N+1) array, row k derivative k: the one copy of the
// solution.
py::array_t<double> unknown(const Table<double, 3>& YSOL, std::int32_t j, std::int32_t order,
                            std::int32_t N) {
  py::array_t<double> y({static_cast<py::ssize_t>(order) + 1, static_cast<py::ssize_t>(N) + 1});
  auto out = y.mutable_unchecked<2>();
  for (std::int32_t k = 0; k <= order; ++k) {
    for (std::int32_t l = 0; l <= N; ++l) out(k, l) = YSOL(j, k, l);
  }
  return y;
}

using ContiguousArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Throws ValueError for a point of POINTS that lies outside the nodes (or is not a number).
void require_points_on(const std::vector<double>& nodes, const ContiguousArray& points) {
  const double low = std::min(nodes.front(), nodes.back());
  const double high = std::max(nodes.front(), nodes.back());
  const double* x = points.data();
  for (py::ssize_t p = 0; p < points.size(); ++p) {
    if (x[p] >= low && x[p] <= high) continue;
    throw py::value_error("the point " + full_precision(x[p]) +
                          " lies outside the interval from A to B");
  }
}

// Every derivative of every unknown at POINTS, interpolated between the nodes
// (interpolate_derivatives), as --at writes them.
//   nodes   in  (0:N) the abscissas of the nodes, Solution.x
//   y       in  one array per unknown j, (MORD(j)+1, N+1), Solution.y
//   points  in  the abscissas, of any shape, each between the first and the last node
// Returns one array per unknown j, of the shape (MORD(j)+1,) + points.shape, element (k, p)
// derivative k at point p. Raises ValueError for a point outside the nodes.
py::list interpolate(const ContiguousArray& nodes, const py::list& y,
                     const ContiguousArray& points) {
  if (nodes.ndim() != 1 || nodes.size() < 2) {
    throw py::value_error("the nodes must be one-dimensional, at least two");
  }
  const std::vector<double> X(nodes.data(), nodes.data() + nodes.size());
  require_points_on(X, points);
  const auto N = static_cast<std::int64_t>(X.size()) - 1;
  const auto count = static_cast<std::size_t>(points.size());
  py::list values;
  for (const py::handle& given : y) {
    const auto unknown = given.cast<ContiguousArray>();
    if (unknown.ndim() != 2 || unknown.shape(1) != N + 1 || unknown.shape(0) < 1) {
      throw py::value_error("every unknown must have the shape (MORD(j)+1, len(nodes))");
    }
    const auto M = static_cast<std::int32_t>(unknown.shape(0) - 1);
    std::vector<py::ssize_t> shape = {static_cast<py::ssize_t>(M) + 1};
    shape.insert(shape.end(), points.shape(), points.shape() + points.ndim());
    py::array_t<double> at(shape);
    double* out = at.mutable_data();
    {
      py::gil_scoped_release unlocked;
      // YSOL(1,k,l) = unknown(k,l): the one unknown as the table the interpolation reads.
      Table<double, 3> YSOL({Bounds{1, 1}, Bounds{0, M}, Bounds{0, N}});
      const double* in = unknown.data();
      for (std::int32_t k = 0; k <= M; ++k) {
        for (std::int64_t l = 0; l <= N; ++l) YSOL(1, k, l) = in[k * (N + 1) + l];
      }
      std::vector<double> D;
      for (std::size_t p = 0; p < count; ++p) {
        interpolate_derivatives(X, YSOL, 1, M, points.data()[p], D);
        for (std::int32_t k = 0; k <= M; ++k) out[k * count + p] = D[static_cast<std::size_t>(k)];
      }
    }
    values.append(at);
  }
  return values;
}

double or_nan(const std::optional<double>& value) {
  return value ? *value : std::numeric_limits<double>::quiet_NaN();
}

// (x, [y1, ..., yR], estimate rows or None, report or None, listing or None, the seconds of
// the solver's own stages).
py::tuple results(const Run& run, const Outcome& outcome) {
  const std::int32_t N = subintervals(run, outcome);
  py::list y;
  for (std::int32_t j = 1; j <= run.R(); ++j) y.append(unknown(outcome.YSOL, j, run.MORD(j), N));
  py::object estimate = py::none();
  if (run.estimate) {
    py::list rows;
    for (const EstimateRow& row : outcome.estimate) {
      rows.append(py::make_tuple(row.unknown, row.order, row.max_abs_value,
                                 or_nan(row.estimated_max_error), or_nan(row.observed_order),
                                 row.flag));
    }
    estimate = rows;
  }
  py::object report = run.report ? py::object(py::str(outcome.report)) : py::none();
  py::object listing = run.listing ? py::object(py::str(outcome.listing)) : py::none();
  const StageTimes& t = outcome.times;
  return py::make_tuple(nodes(run, outcome), y, estimate, report, listing,
                        t.solving());
}

std::vector<std::int32_t> derive_orders(const std::string& text, double A, double B,
                                        std::int32_t N, std::vector<std::int32_t> aux) {
  std::vector<std::int32_t> orders;
  py::gil_scoped_release unlocked;
  as_call([&] {
    const std::lock_guard<std::mutex> hold(problem_language_lock());
    const problem_file::RunSizes sizes{A, B, 0, 0, N, 0, std::move(aux)};
    orders = problem_file::derive_orders(text, sizes);
  });
  return orders;
}

// A solution at nodes of its own given as Solution.x and Solution.y are: the first iterate of
// a nonlinear problem, as --guess reads it from a CSV file.
//   x  in  (0:n) the nodes
//   y  in  one array per unknown j, (MORD(j)+1, n+1), row k derivative k
// Raises ValueError for arrays of other shapes.
SolutionOnNodes guess_of(const ContiguousArray& x, const py::list& y) {
  if (x.ndim() != 1 || x.size() < 2) {
    throw py::value_error("the nodes of the guess must be one-dimensional, at least two");
  }
  SolutionOnNodes guess;
  guess.x.assign(x.data(), x.data() + x.size());
  std::vector<ContiguousArray> unknowns;
  std::int32_t MM = 1;
  for (const py::handle& given : y) {
    unknowns.push_back(given.cast<ContiguousArray>());
    const ContiguousArray& unknown = unknowns.back();
    if (unknown.ndim() != 2 || unknown.shape(1) != x.size() || unknown.shape(0) < 1) {
      throw py::value_error("every unknown of the guess must have the shape "
                            "(MORD(j)+1, len(x))");
    }
    guess.MORD.push_back(static_cast<std::int32_t>(unknown.shape(0) - 1));
    MM = std::max(MM, guess.MORD.back());
  }
  if (unknowns.empty()) throw py::value_error("the guess must hold one array per unknown");
  const auto R = static_cast<std::int64_t>(unknowns.size());
  const std::int64_t n = x.size() - 1;
  guess.Y = Table<double, 3>({Bounds{1, R}, Bounds{0, MM}, Bounds{0, n}});
  for (std::int64_t j = 1; j <= R; ++j) {
    const double* in = unknowns[static_cast<std::size_t>(j - 1)].data();
    for (std::int32_t k = 0; k <= guess.MORD[static_cast<std::size_t>(j - 1)]; ++k) {
      for (std::int64_t m = 0; m <= n; ++m) guess.Y(j, k, m) = in[k * (n + 1) + m];
    }
  }
  return guess;
}

py::tuple solve_text(const std::string& text, double A, double B, std::int32_t N,
                     std::int32_t MDL, const std::vector<std::int32_t>& orders,
                     const std::vector<std::int32_t>& aux, bool sparse,
                     std::int32_t rule_order, bool estimate, bool listing, bool report,
                     std::int32_t MPT, int threads, double tolerance,
                     std::optional<std::int64_t> max_nodes, double newton_tol,
                     std::int32_t newton_max, const std::optional<std::string>& guess_file,
                     const std::optional<ContiguousArray>& guess_x,
                     const std::optional<py::list>& guess_y) {
  Run run = run_of(A, B, N, MDL, orders, aux, sparse || tolerance > 0, rule_order, MPT, threads);
  run.mesh.tolerance = tolerance;
  if (max_nodes) run.mesh.max_nodes = *max_nodes;
  run.estimate = estimate;
  run.listing = listing;
  run.report = report;
  run.newton = {newton_tol, newton_max};
  if (guess_x) run.guess = guess_of(*guess_x, *guess_y);
  Outcome outcome;
  {
    py::gil_scoped_release unlocked;
    const FixedProcessors processors(run.threads);
    as_call([&] {
      require_run_storage(run);
      if (guess_file) run.guess = read_guess_file(*guess_file);
      // Posing a linear problem is its reading here and its tables below.
      StageClock posing(&outcome.times);
      std::optional<problem_file::PosedProblem> reading;
      const std::unique_ptr<NonlinearDefinition> definition =
          text_definition(text, run, shape_on(run, run.N), &reading);
      if (definition) return solve_nonlinear_text(*definition, text, run, outcome);
      TextSink tables("\n");
      PosedProblem problem = pose_text(text, run, run.N, listing ? &tables : nullptr, &reading);
      posing.end_stage(&StageTimes::assembly);
      outcome.listing = std::move(tables.text());
      if (run.mesh.tolerance > 0) {
        return solve_on_text_meshes(problem, text, run, std::move(reading), outcome);
      }
      reading.reset();
      const ProblemOnGrid pose_on = [&](std::int32_t n) { return pose_text(text, run, n, nullptr); };
      solve_posed(problem, run, &pose_on, outcome);
    });
  }
  return results(run, outcome);
}

// Copies a table given as an array of the table's extents (the first UPPER extents may also
// be those of the fixed-extent tables) into TABLE, index for index from the lower bounds.
template <class T, int Rank>
void copy_in(const char* name, const py::array_t<T, py::array::forcecast>& array,
             Table<T, Rank>& table, const std::array<std::int64_t, Rank>& extents) {
  if (array.ndim() != Rank) {
    throw py::value_error(std::string(name) + " must have " + std::to_string(Rank) + " dimensions");
  }
  for (int d = 0; d < Rank; ++d) {
    const std::int64_t given = array.shape(d);
    if (given != extents[static_cast<std::size_t>(d)] && given != table.bounds(d).extent()) {
      std::string expected;
      for (int e = 0; e < Rank; ++e) {
        expected += (e ? ", " : "(") + std::to_string(extents[static_cast<std::size_t>(e)]);
      }
      throw py::value_error(std::string(name) + " must have the shape " + expected + ")");
    }
  }
  const auto in = array.template unchecked<Rank>();
  std::array<py::ssize_t, Rank> at{};
  const auto total = static_cast<std::int64_t>(array.size());
  for (std::int64_t n = 0; n < total; ++n) {
    std::int64_t rest = n;
    for (int d = 0; d < Rank; ++d) {
      at[static_cast<std::size_t>(d)] = static_cast<py::ssize_t>(rest % array.shape(d));
      rest /= array.shape(d);
    }
    [&]<std::size_t... d>(std::index_sequence<d...>) {
      table((at[d] + table.bounds(static_cast<int>(d)).lo)...) = in(at[d]...);
    }(std::make_index_sequence<Rank>{});
  }
}

py::tuple solve_tables(const py::array_t<std::int32_t, py::array::forcecast>& KEQ,
                       const py::array_t<double, py::array::forcecast>& PEQ,
                       const py::array_t<double, py::array::forcecast>& FEQ,
                       const py::array_t<double, py::array::forcecast>& BCODE,
                       const py::array_t<std::int32_t, py::array::forcecast>& BNODE,
                       const py::array_t<double, py::array::forcecast>& BCOEF,
                       const py::array_t<double, py::array::forcecast>& BVAL, double A, double B,
                       std::int32_t N, std::int32_t MDL, const std::vector<std::int32_t>& orders,
                       bool sparse, std::int32_t rule_order, bool report, std::int32_t MPT,
                       int threads) {
  Run run = run_of(A, B, N, MDL, orders, {}, sparse, rule_order, MPT, threads);
  run.report = report;
  Outcome outcome;
  std::optional<PosedProblem> problem;
  as_call([&] {
    require_run_storage(run);
    problem.emplace(create_problem(A, B, MDL, shape_on(run, N)));
    problem->rule_order = rule_order;
  });
  const SystemShape& s = problem->shape;
  ProblemTables& tables = problem->tables;
  const std::int64_t R = s.R, M = s.MM + 1, L = s.N + 1, T = s.T;
  copy_in("KEQ", KEQ, tables.KEQ, {R, R, M});
  copy_in("PEQ", PEQ, tables.PEQ, {R, R, M, L});
  copy_in("FEQ", FEQ, tables.FEQ, {R, L});
  copy_in("BCODE", BCODE, tables.BCODE, {T, R});
  copy_in("BNODE", BNODE, tables.BNODE, {T, R});
  copy_in("BCOEF", BCOEF, tables.BCOEF, {T, R, M});
  copy_in("BVAL", BVAL, tables.BVAL, {T});
  {
    py::gil_scoped_release unlocked;
    const FixedProcessors processors(run.threads);
    as_call([&] {
      check_problem_entries(problem->shape, problem->tables);
      solve_posed(*problem, run, nullptr, outcome);
    });
  }
  return results(run, outcome);
}

}  // namespace

}  // namespace qiro::python

PYBIND11_MODULE(_core, module) {
  using namespace qiro::python;
  module.doc() = "The solver of qiro, called in the process (the package qiro wraps it).";
  py::register_exception_translator([](std::exception_ptr raised) {
    try {
      if (raised) std::rethrow_exception(raised);
    } catch (const CallEnd& end) {
      const py::object kind = py::module_::import("qiro._errors").attr(end.kind());
      PyErr_SetObject(kind.ptr(), py::str(end.what()).ptr());
    }
  });
  // The orders of the local rules, as --order takes them.
  py::list rule_orders;
  for (std::int32_t P = 1; P <= qiro::kLargestRuleOrder; ++P) {
    if (qiro::rule_order_accepted(P)) rule_orders.append(P);
  }
  module.attr("RULE_ORDERS") = py::tuple(rule_orders);
  module.def("derive_orders", &derive_orders, py::arg("text"), py::arg("A"), py::arg("B"),
             py::arg("N"), py::arg("aux"));
  module.def("solve_text", &solve_text, py::arg("text"), py::arg("A"), py::arg("B"), py::arg("N"),
             py::arg("MDL"), py::arg("orders"), py::arg("aux"), py::arg("sparse"),
             py::arg("rule_order"), py::arg("estimate"), py::arg("tables"), py::arg("report"),
             py::arg("MPT"), py::arg("threads"), py::arg("tolerance"), py::arg("max_nodes"),
             py::arg("newton_tol"), py::arg("newton_max"), py::arg("guess_file"),
             py::arg("guess_x"), py::arg("guess_y"));
  module.def("interpolate", &interpolate, py::arg("nodes"), py::arg("y"), py::arg("points"));
  module.def("solve_tables", &solve_tables, py::arg("KEQ"), py::arg("PEQ"), py::arg("FEQ"),
             py::arg("BCODE"), py::arg("BNODE"), py::arg("BCOEF"), py::arg("BVAL"), py::arg("A"),
             py::arg("B"), py::arg("N"), py::arg("MDL"), py::arg("orders"), py::arg("sparse"),
             py::arg("rule_order"), py::arg("report"), py::arg("MPT"), py::arg("threads"));
}
