#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "base/process_limits.hpp"
#include "base/table.hpp"

namespace qiro {

namespace {

// Tables from this size on are mapped straight from the system, zero until written, with huge
// pages requested: fewer page faults when they are first written and fewer TLB misses in the
// solve. Under AddressSanitizer every table comes from its allocator, so that its checks and
// limits apply.
constexpr std::size_t kMappedTableBytes = std::size_t{8} << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

bool mapped_table(std::size_t bytes) { return !kAddressSanitizer && bytes >= kMappedTableBytes; }

}  // namespace

void* zeroed_storage(std::size_t bytes) {
  if (mapped_table(bytes)) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, bytes, MADV_HUGEPAGE);
    return p;
  }
  void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void fill_storage(double* p, std::size_t count, double value) {
  if (!mapped_table(count * sizeof(double))) {
    std::fill(p, p + count, value);
    return;
  }
  const auto n = static_cast<std::int64_t>(count);
#pragma omp parallel for num_threads(free_processors()) schedule(static)
  for (std::int64_t e = 0; e < n; ++e) p[e] = value;
}

void release_storage(void* p, std::size_t bytes) {
  if (p == nullptr) return;
  if (mapped_table(bytes)) {
    ::munmap(p, bytes);
  } else {
    std::free(p);
  }
}

}  // namespace qiro
