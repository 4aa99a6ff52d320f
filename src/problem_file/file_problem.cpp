// The problem definition of qiro-expr: the equations and conditions are read from the problem
// file QIRO-PROBLEM.DAT in the working directory, in the notation that
// problem_file/problem_reader.hpp describes, and written into the tables. The file is read anew
// on every call, for the N of that call: a condition's point must be a node of its grid. Its
// equations can be collocated at the nodes of any mesh (problem/mesh_problem.hpp), the file
// read for the input's N.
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
#include <string>
#include <vector>

#include "base/run_end.hpp"
#include "problem/mesh_problem.hpp"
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

// Equation i at every node X(l), l = 0..N: KEQ, PEQ and FEQ.
void write_equation(const problem_file::Equation& equation, std::int32_t i,
                    const std::vector<double>& X, KeqTable& KEQ, PeqTable& PEQ, FeqTable& FEQ) {
  const auto N = static_cast<std::int32_t>(X.size() - 1);
  const double A = X.front();
  for (const problem_file::EquationTerm& term : equation.terms) {
    KEQ(i, term.j, term.k) = 1;
    const std::string what = "the coefficient of y" + std::to_string(term.j) +
                             std::string(static_cast<std::size_t>(term.k), '\'');
    const bool constant = !term.coefficient.depends_on_x();
    const double fixed =
        constant ? finite_value(term.coefficient.at(A), equation.line, i, what, A) : 0.0;
    for (std::int32_t l = 0; l <= N; ++l) {
      const double x = X[static_cast<std::size_t>(l)];
      PEQ(i, term.j, term.k, l) =
          constant ? fixed : finite_value(term.coefficient.at(x), equation.line, i, what, x);
    }
  }
  for (std::int32_t l = 0; l <= N; ++l) {
    const double x = X[static_cast<std::size_t>(l)];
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

// The problem file read for a run of these sizes.
problem_file::PosedProblem problem_for(const double& A, const double& B, const std::int32_t& R,
                                       const std::int32_t& MM, const std::int32_t& N,
                                       const std::int32_t& T, const IntVector& MAUX) {
  problem_file::RunSizes sizes{A, B, R, MM, N, T, {}};
  for (std::int32_t j = 1; j <= R; ++j) sizes.MAUX.push_back(MAUX(j));
  return problem_file::read_problem(read_problem_file(), sizes);
}

// The equations of the problem file at the nodes of any mesh.
class FileMeshProblem : public MeshProblem {
 public:
  void pose_equations(const double& A, const double& B, const std::int32_t& R,
                      const std::int32_t& MM, const std::int32_t& N, const std::int32_t& T,
                      const IntVector& MAUX, const std::vector<double>& X, KeqTable& KEQ,
                      PeqTable& PEQ, FeqTable& FEQ) const override {
    const problem_file::PosedProblem problem = problem_for(A, B, R, MM, N, T, MAUX);
    for (std::int32_t i = 1; i <= R; ++i) {
      write_equation(problem.equations[static_cast<std::size_t>(i - 1)], i, X, KEQ, PEQ, FEQ);
    }
  }
};

}  // namespace

const MeshProblem* mesh_problem() {
  static const FileMeshProblem problem;
  return &problem;
}

void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX, KeqTable& KEQ,
             PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE, BcoefTable& BCOEF, BnodeTable& BNODE,
             BvalVector& BVAL) {
  const problem_file::PosedProblem problem = problem_for(A, B, R, MM, N, T, MAUX);
  const double H = (B - A) / N;
  std::vector<double> X(static_cast<std::size_t>(N) + 1);
  for (std::int32_t l = 0; l <= N; ++l) X[static_cast<std::size_t>(l)] = l * H + A;
  for (std::int32_t i = 1; i <= R; ++i) {
    write_equation(problem.equations[static_cast<std::size_t>(i - 1)], i, X, KEQ, PEQ, FEQ);
  }
  for (std::int32_t c = 1; c <= T; ++c) {
    write_condition(problem.conditions[static_cast<std::size_t>(c - 1)], c, N, BCODE, BCOEF, BNODE,
                    BVAL);
  }
}

}  // namespace qiro
