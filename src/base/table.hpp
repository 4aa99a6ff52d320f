// Dense column-major tables with a lower and an upper bound per dimension, so that code
// indexes them as the formulas do: KEQ(1,2,0), AINT(0,N), C1(1,NT).
//
// A Table owns its storage, which is zero when the table is created (taken zeroed from the
// system, so a large table costs no time until it is written). Element access through
// operator() is unchecked: the kernels' inner loops use it. Code outside the program's control
// (the problem definition) receives checked views of the tables instead.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

namespace qiro {

// Zeroed storage of BYTES bytes, released by release_storage with the same size. Large tables
// are mapped straight from the system with huge pages requested, so they cost no time until
// written. Throws std::bad_alloc when the storage cannot be obtained.
void* zeroed_storage(std::size_t bytes);
void release_storage(void* p, std::size_t bytes);

// Writes VALUE into the COUNT doubles from P, storage that zeroed_storage gave. Storage mapped
// from the system is written by the processors free at the call, each a contiguous part: the
// first write of a page is where the system provides it (clears it, or finds a huge page),
// and that work, which dominates the write, is shared by the team.
void fill_storage(double* p, std::size_t count, double value);

// Inclusive index range lo..hi of one dimension; hi < lo makes the dimension empty.
struct Bounds {
  std::int64_t lo;
  std::int64_t hi;
  std::int64_t extent() const { return hi >= lo ? hi - lo + 1 : 0; }
};

template <class T, int Rank>
class Table {
  static_assert(std::is_trivially_copyable_v<T>, "tables hold plain numbers");

 public:
  Table() = default;

  // Creates the table with the given bounds, zero-filled. Throws std::bad_alloc when the
  // element count overflows or the storage cannot be obtained.
  explicit Table(const std::array<Bounds, Rank>& bounds) : bounds_(bounds) {
    std::int64_t stride = 1;
    offset_ = 0;
    for (int d = 0; d < Rank; ++d) {
      const std::int64_t extent = bounds_[d].extent();
      strides_[d] = stride;
      offset_ += bounds_[d].lo * stride;
      if (extent != 0 && stride > std::numeric_limits<std::int64_t>::max() / extent) {
        throw std::bad_alloc();
      }
      stride *= extent;
    }
    if (static_cast<std::uint64_t>(stride) > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
      throw std::bad_alloc();
    }
    size_ = static_cast<std::size_t>(stride);
    const std::size_t bytes = size_ * sizeof(T);
    data_ = std::unique_ptr<T[], Release>(static_cast<T*>(zeroed_storage(bytes)), Release{bytes});
  }

  Table(const Table& other) : Table(other.bounds_) {
    std::memcpy(data_.get(), other.data_.get(), size_ * sizeof(T));
  }
  Table& operator=(const Table& other) {
    if (this != &other) *this = Table(other);
    return *this;
  }
  Table(Table&&) noexcept = default;
  Table& operator=(Table&&) noexcept = default;

  template <class... Index>
  T& operator()(Index... index) {
    static_assert(sizeof...(Index) == Rank, "one index per dimension");
    return data_[position(index...)];
  }
  template <class... Index>
  const T& operator()(Index... index) const {
    static_assert(sizeof...(Index) == Rank, "one index per dimension");
    return data_[position(index...)];
  }

  // True when every index lies within the bounds of its dimension.
  template <class... Index>
  bool contains(Index... index) const {
    const std::array<std::int64_t, Rank> at{static_cast<std::int64_t>(index)...};
    for (int d = 0; d < Rank; ++d) {
      if (at[d] < bounds_[d].lo || at[d] > bounds_[d].hi) return false;
    }
    return true;
  }

  const Bounds& bounds(int dimension) const { return bounds_[dimension]; }
  std::int64_t stride(int dimension) const { return strides_[dimension]; }
  std::size_t size() const { return size_; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }

  // Pointer to the element at the given indices, for kernels that walk columns directly.
  template <class... Index>
  T* address(Index... index) { return data_.get() + position(index...); }
  template <class... Index>
  const T* address(Index... index) const { return data_.get() + position(index...); }

  // Sets every entry to VALUE; a large table of doubles by the team (fill_storage).
  void fill(const T& value) {
    if constexpr (std::is_same_v<T, double>) {
      fill_storage(data_.get(), size_, value);
    } else {
      std::fill(data_.get(), data_.get() + size_, value);
    }
  }

 private:
  template <class... Index>
  std::size_t position(Index... index) const {
    const std::array<std::int64_t, Rank> at{static_cast<std::int64_t>(index)...};
    std::int64_t p = -offset_;
    for (int d = 0; d < Rank; ++d) p += at[d] * strides_[d];
    return static_cast<std::size_t>(p);
  }

  std::array<Bounds, Rank> bounds_{};
  std::array<std::int64_t, Rank> strides_{};
  std::int64_t offset_ = 0;
  struct Release {
    std::size_t bytes = 0;
    void operator()(T* p) const { release_storage(p, bytes); }
  };
  std::size_t size_ = 0;
  std::unique_ptr<T[], Release> data_{nullptr, Release{}};
};

}  // namespace qiro
