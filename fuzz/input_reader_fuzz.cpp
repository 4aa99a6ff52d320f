// Fuzz target: arbitrary bytes as the input file, read by the program's own reading of the run
// parameters (skip, the seven parameters, skip, MORD, skip, MAUX) and then checked as the
// program checks them. A read may end only normally, by a reading error with one of its
// numbers, by F6772 when the per-equation arrays cannot be had, or, at the checks, by a
// rejection; anything else (another exception, a sanitizer finding) is a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/run_end.hpp"
#include "driver/input_reader.hpp"
#include "driver/run_parameters.hpp"

// Storage beyond 32 MB in one piece is refused, as on a machine short of memory, so that a
// large R ends in F6772 instead of taking the fuzzer's memory; a smaller R gets real arrays.
extern "C" const char* __asan_default_options() {
  return "max_allocation_size_mb=32:allocator_may_return_null=1";
}

namespace {

constexpr const char* kChannel = "QIRO-INPUT.DAT";

bool is_reading_error(int number) {
  for (const int known : {6501, 6101, 6100, 6302, 6303, 6103, 6102, 6502, 6503, 6504}) {
    if (number == known) return true;
  }
  return false;
}

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void check_error(const qiro::RunTimeError& error) {
  if (error.number() == 6772) {
    require(error.operation() == qiro::Operation::Allocate && error.channel().empty(),
            "F6772 is reported without an operation part");
    return;
  }
  require(is_reading_error(error.number()), "a reading error with a number of its own");
  require(error.operation() == qiro::Operation::Read && error.channel() == kChannel,
          "a reading error is reported for a read of the input file");
}

void check_arrays(const qiro::RunParameters& p) {
  const std::int64_t extent = p.R > 0 ? p.R : 0;
  require(p.MORD.bounds(0).lo == 1 && p.MORD.bounds(0).extent() == extent &&
              p.MAUX.bounds(0).lo == 1 && p.MAUX.bounds(0).extent() == extent,
          "MORD and MAUX hold R elements indexed from 1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qiro::StringByteSource source(std::string(reinterpret_cast<const char*>(data), size));
  qiro::InputReader reader(source, kChannel);
  qiro::RunParameters parameters;
  try {
    parameters = qiro::read_run_parameters(reader);
  } catch (const qiro::RunTimeError& error) {
    check_error(error);
    return 0;
  }
  check_arrays(parameters);
  try {
    qiro::check_run_parameters(parameters);
  } catch (const qiro::RunRejected&) {
  }
  return 0;
}
