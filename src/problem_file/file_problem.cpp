// The problem definition of qiro-expr: the equations and conditions are read from the problem
// file QIRO-PROBLEM.DAT in the working directory, in the notation that
// problem_file/problem_reader.hpp describes, and written into the tables. The file is read anew
// on every call, for the N of that call: a condition's point must be a node of its grid. Its
// equations can be collocated at the nodes of any mesh (problem/mesh_problem.hpp), the file
// read for the input's N. A problem that is not linear, or that continues a let from one value
// to another, is posed by NONLINEAR_DEFINITION instead (problem/linearisation.hpp): its exact
// linearisation at every iterate, its guesses as the first iterate, and the steps of its
// continuation.
//
// A run first asks NONLINEAR_DEFINITION whether its problem is nonlinear and then, for a linear
// one, PROBDEF on the same grid, and the equations on every mesh of --tolerance are those of the
// file read for the input's N: the reading of a linear problem is kept for every later call
// while the file holds the same bytes and the sizes are the same, so that the file is read into
// the algebra once for each grid it is read for.
//
// A missing problem file is a run-time error like a missing input file (F6416 on OPEN), one
// that may not be opened F6414, one that cannot be read or goes on past kMaxProblemFileBytes
// F6500; every mistake in it stops the run with a message naming the file, the line and the
// column.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/run_end.hpp"
#include "problem/linearisation.hpp"
#include "problem/mesh_problem.hpp"
#include "problem/probdef.hpp"
#include "problem_file/nonlinear_problem.hpp"
#include "problem_file/problem_reader.hpp"
#include "problem_file/problem_tables.hpp"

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

// A problem file poses its conditions at nodes of [A, B]: with A = B there are none.
void check_interval(double A, double B) {
  if (A != B) return;
  char value[40];
  std::snprintf(value, sizeof value, "%.10g", A);
  throw RunRejected(std::string("the interval is empty (A = B = ") + value + ")");
}

problem_file::RunSizes run_sizes(const double& A, const double& B, const std::int32_t& R,
                                 const std::int32_t& MM, const std::int32_t& N,
                                 const std::int32_t& T, const IntVector& MAUX) {
  problem_file::RunSizes sizes{A, B, R, MM, N, T, {}};
  for (std::int32_t j = 1; j <= R; ++j) sizes.MAUX.push_back(MAUX(j));
  return sizes;
}

// A reading of the problem file: its bytes, the sizes they were read for, and what they pose.
struct ProblemReading {
  std::string text;
  problem_file::RunSizes sizes;
  problem_file::PosedProblem problem;
};

// The reading of a linear problem made last.
std::optional<ProblemReading>& kept_reading() {
  static std::optional<ProblemReading> kept;
  return kept;
}

// The problem file read for a run of these sizes: the kept reading where it was made of the
// same bytes for the same sizes, else a new one, kept in its place.
const problem_file::PosedProblem& problem_for(const double& A, const double& B,
                                              const std::int32_t& R, const std::int32_t& MM,
                                              const std::int32_t& N, const std::int32_t& T,
                                              const IntVector& MAUX) {
  std::string text = read_problem_file();
  problem_file::RunSizes sizes = run_sizes(A, B, R, MM, N, T, MAUX);
  std::optional<ProblemReading>& kept = kept_reading();
  if (kept && kept->text == text && problem_file::same_reading_sizes(kept->sizes, sizes)) {
    return kept->problem;
  }
  kept.reset();
  problem_file::PosedProblem problem = problem_file::read_problem(text, sizes);
  kept = ProblemReading{std::move(text), std::move(sizes), std::move(problem)};
  return kept->problem;
}

// The equations of the problem file at the nodes of any mesh.
class FileMeshProblem : public MeshProblem {
 public:
  void pose_equations(const double& A, const double& B, const std::int32_t& R,
                      const std::int32_t& MM, const std::int32_t& N, const std::int32_t& T,
                      const IntVector& MAUX, const std::vector<double>& X, KeqTable& KEQ,
                      PeqTable& PEQ, FeqTable& FEQ) const override {
    problem_file::write_problem_equations(problem_for(A, B, R, MM, N, T, MAUX), X, KEQ, PEQ,
                                          FEQ);
  }
};

}  // namespace

std::unique_ptr<NonlinearDefinition> NONLINEAR_DEFINITION(
    const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
    const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX) {
  check_interval(A, B);
  ProblemReading reading{read_problem_file(), run_sizes(A, B, R, MM, N, T, MAUX), {}};
  reading.problem = problem_file::read_problem(reading.text, reading.sizes);
  std::unique_ptr<NonlinearDefinition> nonlinear =
      problem_file::nonlinear_problem(reading.text, reading.sizes, reading.problem);
  if (!nonlinear) kept_reading() = std::move(reading);
  return nonlinear;
}

const MeshProblem* mesh_problem() {
  static const FileMeshProblem problem;
  return &problem;
}

void PROBDEF(const double& A, const double& B, const std::int32_t& R, const std::int32_t& MM,
             const std::int32_t& N, const std::int32_t& T, const IntVector& MAUX, KeqTable& KEQ,
             PeqTable& PEQ, FeqTable& FEQ, BcodeTable& BCODE, BcoefTable& BCOEF, BnodeTable& BNODE,
             BvalVector& BVAL) {
  check_interval(A, B);
  problem_file::write_problem_tables(problem_for(A, B, R, MM, N, T, MAUX), A, B, N, KEQ, PEQ,
                                     FEQ, BCODE, BCOEF, BNODE, BVAL);
}

}  // namespace qiro
