// The problem definition of qiro-expr: the equations and conditions are read from the problem
// file QIRO-PROBLEM.DAT in the working directory, in the notation that
// problem_file/problem_reader.hpp describes, and written into the tables. The file is read anew
// on every call, for the N of that call: a condition's point must be a node of its grid. A
// problem that is not linear, or that continues a let from one value to another, is posed by
// NONLINEAR_DEFINITION instead (problem/linearisation.hpp): its exact linearisation at every
// iterate, its guesses as the first iterate, and the steps of its continuation.
//
// A missing problem file is a run-time error like a missing input file (F6416 on OPEN), one
// that may not be opened F6414, one that cannot be read or goes on past kMaxProblemFileBytes
// F6500; every mistake in it stops the run with a message naming the file, the line and the
// column.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/run_end.hpp"
#include "problem/linearisation.hpp"
#include "problem/probdef.hpp"
#include "problem_file/problem_reader.hpp"

namespace qiro {

namespace {

using problem_file::kProblemFileName;

// The most bytes of a problem file: hundreds of times the largest real one, so that a file
// that does not end (a link to /dev/zero) ends in a reading error instead of a read without
// end.
constexpr std::size_t kMaxProblemFileBytes = std::size_t{1} << 20;

// The bytes of the problem file.
std::string read_problem_file() {
  const int fd = ::open(kProblemFileName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      throw RunTimeError(ErrorNumber::kInputMissing, Operation::Open, kProblemFileName,
                         "the problem file does not exist");
    }
    throw RunTimeError(ErrorNumber::kOpenDenied, Operation::Open, kProblemFileName,
                       std::string("cannot open the problem file: ") + std::strerror(errno));
  }
  std::string text;
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw RunTimeError(ErrorNumber::kReadFailed, Operation::Read, kProblemFileName,
                         std::string("cannot read the problem file: ") + std::strerror(error));
    }
    text.append(buffer.data(), static_cast<std::size_t>(n));
    if (text.size() > kMaxProblemFileBytes) {
      ::close(fd);
      throw RunTimeError(ErrorNumber::kReadFailed, Operation::Read, kProblemFileName,
                         "the problem file goes on past " + std::to_string(kMaxProblemFileBytes) +
                             " bytes");
    }
  }
  ::close(fd);
  return text;
}

std::string where(int line) {
  return std::string(kProblemFileName) + ":" + std::to_string(line) + ": ";
}

double finite_value(double value, int line, std::int32_t i, const std::string& what, double x) {
  if (std::isfinite(value)) return value;
  char abscissa[40];
  std::snprintf(abscissa, sizeof abscissa, "%.10g", x);
  throw RunRejected(where(line) + "equation " + std::to_string(i) + ": " + what +
                    " is not finite at x = " + abscissa);
}

// Equation i at every node x(l) = l*H + A: KEQ, PEQ and FEQ.
void write_equation(const problem_file::Equation& equation, std::int32_t i, std::int32_t N,
                    double A, double H, KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ) {
  for (const problem_file::EquationTerm& term : equation.terms) {
    KEQ(i, term.j, term.k) = 1;
    const std::string what = "the coefficient of y" + std::to_string(term.j) +
                             std::string(static_cast<std::size_t>(term.k), '\'');
    const bool constant = !term.coefficient.depends_on_x();
    const double fixed =
        constant ? finite_value(term.coefficient.at(A), equation.line, i, what, A) : 0.0;
    for (std::int32_t l = 0; l <= N; ++l) {
      const double x = l * H + A;
      PEQ(i, term.j, term.k, l) =
          constant ? fixed : finite_value(term.coefficient.at(x), equation.line, i, what, x);
    }
  }
  for (std::int32_t l = 0; l <= N; ++l) {
    const double x = l * H + A;
    FEQ(i, l) = finite_value(equation.right_side.at(x), equation.line, i, "the right-hand side", x);
  }
}

// Condition c: for every unknown its code (integer part 1 at the last node, else 0 with the
// node in BNODE), its weights, and the value.
void write_condition(const problem_file::Condition& condition, std::int32_t c, std::int32_t N,
                     BcodeTable& BCODE, BcoefTable& BCOEF, BnodeTable& BNODE, BvalVector& BVAL) {
  for (const problem_file::ConditionUnknown& unknown : condition.unknowns) {
    const bool at_last_node = unknown.s == N;
    BCODE(c, unknown.j) = problem_file::condition_code(at_last_node, unknown.orders);
    BNODE(c, unknown.j) = at_last_node ? 0 : unknown.s;
    for (const problem_file::ConditionOrder& order : unknown.orders) {
      BCOEF(c, unknown.j, order.d) = order.weight;
    }
  }
  BVAL(c) = condition.value;
}

// A value read from the problem file at the iterate, which must be finite.
double finite_at(double value, int line, const std::string& what, double x) {
  if (std::isfinite(value)) return value;
  char abscissa[40];
  std::snprintf(abscissa, sizeof abscissa, "%.10g", x);
  throw RunRejected(where(line) + what + " is not finite at the iterate, x = " + abscissa);
}

std::string written_derivative(std::int32_t j, std::int32_t k) {
  return "y" + std::to_string(j) + std::string(static_cast<std::size_t>(k), '\'');
}

// The problem file's nonlinear problem on one grid.
class FileNonlinearProblem final : public NonlinearDefinition {
 public:
  FileNonlinearProblem(std::string text, problem_file::RunSizes sizes,
                       problem_file::PosedProblem problem)
      : text_(std::move(text)), sizes_(std::move(sizes)), problem_(std::move(problem)),
        H_((sizes_.B - sizes_.A) / sizes_.N) {}

  std::int32_t steps() const override {
    return problem_.continuation ? problem_.continuation->steps + 1 : 1;
  }
  std::string step_text(std::int32_t S) const override {
    if (!problem_.continuation) return "";
    char value[40];
    std::snprintf(value, sizeof value, "%.10g",
                  GiNaC::ex_to<GiNaC::numeric>(step_value(S).evalf()).to_double());
    return problem_.continuation->name + " = " + value;
  }
  void take_step(std::int32_t S) override {
    if (!problem_.continuation) return;
    sizes_.let_value = std::make_pair(problem_.continuation->name, step_value(S));
    problem_ = problem_file::read_problem(text_, sizes_);
  }
  void first_iterate(Table<double, 3>& YSOL) override;
  void linearise(const Table<double, 3>& YSOL, KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ,
                 BcodeTable& BCODE, BcoefTable& BCOEF, BnodeTable& BNODE,
                 BvalVector& BVAL) override;

 private:
  // The let's value at step S: FIRST + (LAST - FIRST)*(S - 1)/STEPS, exact.
  GiNaC::ex step_value(std::int32_t S) const {
    const problem_file::Continuation& c = *problem_.continuation;
    return c.first + (c.last - c.first) * GiNaC::numeric(S - 1, c.steps);
  }
  void linearise_equation(std::int32_t i, const Table<double, 3>& YSOL, KeqTable& KEQ,
                          PeqTable& PEQ, FeqTable& FEQ);

  std::string text_;
  problem_file::RunSizes sizes_;
  problem_file::PosedProblem problem_;
  double H_;
};

void FileNonlinearProblem::first_iterate(Table<double, 3>& YSOL) {
  for (const problem_file::Guess& guess : problem_.guesses) {
    for (std::size_t k = 0; k < guess.derivatives.size(); ++k) {
      const problem_file::Formula& derivative = guess.derivatives[k];
      for (std::int32_t l = 0; l <= sizes_.N; ++l) {
        const double x = l * H_ + sizes_.A;
        const double value = derivative.at(x);
        if (!std::isfinite(value)) {
          char abscissa[40];
          std::snprintf(abscissa, sizeof abscissa, "%.10g", x);
          throw RunRejected(std::string(kProblemFileName) + ": the guess of " +
                            written_derivative(guess.j, static_cast<std::int32_t>(k)) +
                            " is not finite at x = " + abscissa);
        }
        YSOL(guess.j, static_cast<std::int32_t>(k), l) = value;
      }
    }
  }
}

// Equation i at every node: the partial derivatives at the iterate as coefficients, minus the
// residual as right-hand side.
void FileNonlinearProblem::linearise_equation(std::int32_t i, const Table<double, 3>& YSOL,
                                              KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ) {
  const problem_file::NonlinearForm& form = *problem_.nonlinear;
  const problem_file::NonlinearEquation& equation = form.equations[static_cast<std::size_t>(i - 1)];
  const std::string name = "equation " + std::to_string(i) + ": ";
  std::vector<double> values(form.equation_variables.size());
  for (const problem_file::Partial& partial : equation.partials) KEQ(i, partial.j, partial.k) = 1;
  for (std::int32_t l = 0; l <= sizes_.N; ++l) {
    const double x = l * H_ + sizes_.A;
    for (std::size_t v = 0; v < values.size(); ++v) {
      const auto [j, k] = form.equation_variables[v];
      values[v] = k <= sizes_.MM && j <= sizes_.R ? YSOL(j, k, l) : 0.0;
    }
    for (const problem_file::Partial& partial : equation.partials) {
      PEQ(i, partial.j, partial.k, l) =
          finite_at(partial.derivative.at(x, values), equation.line,
                    name + "the partial derivative by " + written_derivative(partial.j, partial.k), x);
    }
    FEQ(i, l) = -finite_at(equation.residual.at(x, values), equation.line, name + "the residual", x);
  }
}

void FileNonlinearProblem::linearise(const Table<double, 3>& YSOL, KeqTable& KEQ, PeqTable& PEQ,
                                     FeqTable& FEQ, BcodeTable& BCODE, BcoefTable& BCOEF,
                                     BnodeTable& BNODE, BvalVector& BVAL) {
  for (std::int32_t i = 1; i <= sizes_.R; ++i) linearise_equation(i, YSOL, KEQ, PEQ, FEQ);
  const problem_file::NonlinearForm& form = *problem_.nonlinear;
  std::vector<double> values;
  for (const problem_file::Partial& point : form.condition_variables) {
    values.push_back(YSOL(point.j, point.k, point.s));
  }
  for (std::int32_t c = 1; c <= sizes_.T; ++c) {
    const problem_file::NonlinearCondition& nonlinear =
        form.conditions[static_cast<std::size_t>(c - 1)];
    const std::string name = "condition " + std::to_string(c) + ": ";
    problem_file::Condition condition{
        {}, -finite_at(nonlinear.residual.at(0.0, values), nonlinear.line, name + "the residual",
                       sizes_.A)};
    for (const problem_file::Partial& partial : nonlinear.partials) {
      if (condition.unknowns.empty() || condition.unknowns.back().j != partial.j) {
        condition.unknowns.push_back({partial.j, partial.s, {}});
      }
      const double x = partial.s * H_ + sizes_.A;
      condition.unknowns.back().orders.push_back(
          {partial.k, finite_at(partial.derivative.at(0.0, values), nonlinear.line,
                                name + "the partial derivative by " +
                                    written_derivative(partial.j, partial.k),
                                x)});
    }
    write_condition(condition, c, sizes_.N, BCODE, BCOEF, BNODE, BVAL);
  }
}

problem_file::RunSizes run_sizes(const double& A, const double& B, const std::int32_t& R,
                                 const std::int32_t& MM, const std::int32_t& N,
                                 const std::int32_t& T, const IntVector& MAUX) {
  problem_file::RunSizes sizes{A, B, R, MM, N, T, {}, std::nullopt};
  for (std::int32_t j = 1; j <= R; ++j) sizes.MAUX.push_back(MAUX(j));
  return sizes;
}

}  // namespace

std::unique_ptr<NonlinearDefinition> NONLINEAR_DEFINITION(
    const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
    const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX) {
  problem_file::RunSizes sizes = run_sizes(A, B, R, MM, N, T, MAUX);
  std::string text = read_problem_file();
  problem_file::PosedProblem problem = problem_file::read_problem(text, sizes);
  if (!problem.nonlinear) return nullptr;
  return std::make_unique<FileNonlinearProblem>(std::move(text), std::move(sizes),
                                                std::move(problem));
}

void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX, KeqTable& KEQ,
             PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE, BcoefTable& BCOEF, BnodeTable& BNODE,
             BvalVector& BVAL) {
  const problem_file::RunSizes sizes = run_sizes(A, B, R, MM, N, T, MAUX);
  const problem_file::PosedProblem problem = problem_file::read_problem(read_problem_file(), sizes);
  const double H = (B - A) / N;
  for (std::int32_t i = 1; i <= R; ++i) {
    write_equation(problem.equations[static_cast<std::size_t>(i - 1)], i, N, A, H, KEQ, PEQ, FEQ);
  }
  for (std::int32_t c = 1; c <= T; ++c) {
    write_condition(problem.conditions[static_cast<std::size_t>(c - 1)], c, N, BCODE, BCOEF, BNODE,
                    BVAL);
  }
}

}  // namespace qiro
