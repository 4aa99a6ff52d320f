// Fuzz target: arbitrary bytes as a problem file, through the whole reader: the lexer, the
// grammar and the exact algebra, the linear form and the evaluator's formulas, with every bound
// of the language in force (nesting, the size of exact numbers and of expanded statements, the
// repetitions of fors and sums, the length of formulas).
//
// The first byte chooses the sizes of the run that reads the file: R = 1..3 unknowns, each of
// the order MM = 1..3, T = R*MM conditions, N = 10 subintervals on [0, 1]; the rest is the file.
// A mistake in the file is the reader's refusal (RunRejected, or the orders that disagree with
// the run's); anything else that leaves the reader (a crash, a sanitizer finding, an exception
// of another kind, a file that runs longer than libFuzzer's -timeout or above its memory limit)
// is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/run_end.hpp"
#include "problem/derived_orders.hpp"
#include "problem_file/problem_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::int32_t R = 1 + data[0] % 3;
  const std::int32_t MM = 1 + data[0] / 3 % 3;
  const qiro::problem_file::RunSizes sizes{0.0, 1.0, R, MM, 10, R * MM,
                                           std::vector<std::int32_t>(static_cast<std::size_t>(R), 1)};
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    qiro::problem_file::read_problem(text, sizes);
  } catch (const qiro::RunRejected&) {
  } catch (const qiro::OrdersDisagree&) {
  }
  return 0;
}
