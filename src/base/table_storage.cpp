#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "base/process_limits.hpp"
#include "base/table.hpp"

namespace qiro {

namespace {

// Tables from this size on (a huge page) are mapped straight from the system, zero until
// written, with huge pages requested: fewer page faults when they are first written (one per
// 2 MiB rather than per 4 KiB, and each of those costs this system about 2 us) and fewer TLB
// misses in the solve. Under AddressSanitizer every table comes from its allocator, so that
// its checks and limits apply.
constexpr std::size_t kMappedTableBytes = std::size_t{2} << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

bool mapped_table(std::size_t bytes) { return !kAddressSanitizer && bytes >= kMappedTableBytes; }

// A mapped table starts on a huge page and spans whole huge pages (of x86-64 and of most
// ARM64 systems): the system gives huge pages only to whole aligned 2 MiB ranges, and the
// partial ranges at either end of an unaligned table would take up to 1024 small pages, each
// with a fault of its own when first written.
constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{2} << 20;

std::size_t mapped_length(std::size_t bytes) {
  return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

// Maps LENGTH bytes (whole huge pages) from a huge page boundary: a huge page more is mapped,
// and the ranges before the boundary and after the table are given back at once.
void* map_on_huge_page(std::size_t length) {
  void* p = ::mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const auto mapped = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t start = (mapped + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  if (start > mapped) ::munmap(p, start - mapped);
  const std::uintptr_t end = mapped + length + kHugePageBytes;
  if (end > start + length) ::munmap(reinterpret_cast<void*>(start + length), end - start - length);
  return reinterpret_cast<void*>(start);
}

}  // namespace

void* zeroed_storage(std::size_t bytes) {
  if (mapped_table(bytes)) {
    const std::size_t length = mapped_length(bytes);
    void* p = map_on_huge_page(length);
    ::madvise(p, length, MADV_HUGEPAGE);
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
    ::munmap(p, mapped_length(bytes));
  } else {
    std::free(p);
  }
}

}  // namespace qiro
