// The stages of a run on the local-rule path, each timed on its own: the problem tables
// created and preset, their pages written a first time, posed by the problem definition
// (its tables marked unwritten, the definition, the checks), the sparse system
// assembled, factored and solved, every derivative taken from its solution, the result
// section written. Built once per problem definition; the input is its argument.
//
//   sparse_stages_NAME INPUT-TEXT P REPORT-FILE [SYSTEM-FILE]
//
// P is the order of the local rules (0: the rule that MDL names, as --sparse takes it). One
// line per stage, "stage seconds", in the order they run, then "whole" for their sum. The
// thread count is that of a run: OMP_NUM_THREADS when set, else the free processors. With
// SYSTEM-FILE the assembled system is written to it instead of solved, for the comparison of
// sparse solvers (sparse_factorisation_bench.cpp): n, the entry count, then Ap, Ai, Ax and b,
// in the machine's own binary form (int64 counts, int32 indices, doubles).
#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lap.hpp"

#include "base/process_limits.hpp"
#include "driver/input_reader.hpp"
#include "driver/report_file.hpp"
#include "driver/run_parameters.hpp"
#include "solver/core_tables.hpp"
#include "solver/local_rules/local_rule_system.hpp"
#include "solver/local_rules/sparse_lu.hpp"
#include "solver/posed_problem.hpp"
#include "solver/problem_entries.hpp"
#include "solver/problem_posing.hpp"
#include "solver/result_section.hpp"

namespace {

std::int32_t largest_order(const qiro::RunParameters& p) {
  std::int32_t MM = 1;
  for (std::int32_t j = 1; j <= p.R; ++j) MM = std::max(MM, p.MORD(j));
  return MM;
}

template <class T>
void write_all(std::FILE* file, const std::vector<T>& v) {
  if (std::fwrite(v.data(), sizeof(T), v.size(), file) != v.size()) {
    throw std::runtime_error("cannot write the system file");
  }
}

void write_system(const qiro::SparseSystem& system, const char* name) {
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) throw std::runtime_error("cannot create the system file");
  write_all(file, std::vector<std::int64_t>{system.n, std::int64_t(system.Ai.size())});
  write_all(file, system.Ap);
  write_all(file, system.Ai);
  write_all(file, system.Ax);
  write_all(file, system.b);
  std::fclose(file);
}

// One line per stage, then "whole", the sum of the stages not in parentheses.
void print_stages(const std::vector<std::pair<const char*, double>>& stages) {
  double whole = 0;
  for (const auto& [name, seconds] : stages) {
    std::printf("%s %.6f\n", name, seconds);
    if (name[0] != '(') whole += seconds;
  }
  std::printf("whole %.6f\n", whole);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s INPUT-TEXT P REPORT-FILE [SYSTEM-FILE]\n", argv[0]);
    return 2;
  }
  qiro::StringByteSource source(argv[1]);
  qiro::InputReader reader(source, "QIRO-INPUT.DAT");
  const qiro::RunParameters p = qiro::read_run_parameters(reader);
  qiro::check_run_parameters(p);
  const std::int32_t P = std::atoi(argv[2]);
  const std::int32_t MM = largest_order(p);
  const std::int32_t NT = (p.N + 1) * p.R + p.T;
  const qiro::SystemShape shape = qiro::make_shape(p.R, MM, p.N, p.T, NT, p.MORD);
  std::vector<std::pair<const char*, double>> stages;
  Lap lap;
  qiro::use_free_processors(NT);
  qiro::PosedProblem problem = qiro::create_problem(p.A, p.B, p.MDL, shape);
  problem.rule_order = P;
  stages.emplace_back("tables created", lap.next());
  // The marker of unwritten entries, written here a first time: the first write of the
  // tables' pages, which the posing then writes again.
  qiro::mark_unwritten_equation_entries(problem.tables);
  stages.emplace_back("first write of the tables", lap.next());
  qiro::pose_by_PROBDEF(problem, p.MAUX, nullptr);
  stages.emplace_back("posed and checked", lap.next());
  // The checks again, alone: the part of the posing that is the program's own, beside the
  // marking of the entries and the problem definition.
  qiro::check_problem_entries(shape, problem.tables);
  stages.emplace_back("(checks alone)", lap.next());
  qiro::CoreTables tables = qiro::create_solve_tables(shape, std::exchange(problem.tables, {}),
                                                      qiro::SolvePath::kLocalRules);
  stages.emplace_back("solve tables", lap.next());
  const qiro::SparseSystem system = qiro::assemble_local_rule_system(
      shape, tables, qiro::rule_order_of_solve(p.MDL, P), (p.B - p.A) / p.N);
  stages.emplace_back("assembly", lap.next());
  if (argc == 5) {
    print_stages(stages);
    write_system(system, argv[4]);
    return 0;
  }
  std::vector<double> x;
  double condition = 0;
  if (!qiro::solve_sparse_system(system, qiro::kPivotThreshold, x, condition)) {
    std::fprintf(stderr, "the system is singular\n");
    return 1;
  }
  stages.emplace_back("factorisation and solve", lap.next());
  qiro::take_derivatives(shape, x, tables);
  stages.emplace_back("recovery", lap.next());
  {
    qiro::ReportFile report(argv[3]);
    qiro::write_result_section(report, tables.YSOL, p.MORD, p.R, MM, p.N, p.MPT, p.A, p.B);
  }
  stages.emplace_back("report", lap.next());
  print_stages(stages);
  return 0;
}
