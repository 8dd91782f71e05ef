// The memory of the large per-pixel planes of the effect renderer: blocks of a megabyte and more
// come from a process-wide pool of recycled blocks (bounded in bytes), or else from the system
// as fresh mappings backed by huge pages where the system offers them and mapped in on the worker
// pool, so that a map build neither faults in thousands of pages one by one nor lets the threads
// that fault them contend. Smaller lists use the ordinary heap.
//
// `FloatPlane` is the owning plane type (a `std::vector<float>` in everything but its memory):
// its memory goes back to the pool when it is destroyed. Growing it by `resize` without a value
// leaves the new elements unset, for planes whose every value is written before it is read; the
// other constructors and fills set every value. Converting to or from a `std::vector<float>`
// copies, so it is spelled out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel::compose::effects {

// Requests of at least this many bytes use the pool.
inline constexpr std::size_t POOL_MIN_BYTES = std::size_t{1} << 20;

namespace plane_pool {

// A block of at least `bytes` (a pooled one when one fits), aligned to 64 bytes; throws
// std::bad_alloc when none can be had, after giving the pooled blocks back to the system once.
void* take(std::size_t bytes);
// Gives a block from `take` back to the pool, or to the system when the pool is full.
void give(void* p) noexcept;
// Gives every pooled block back to the system; the number of bytes released.
std::size_t release();
// The bytes the pool holds.
std::size_t pooled_bytes();
// The bound of the pool in bytes; 0 where blocks are not recycled (address-sanitized builds).
std::size_t limit();

}  // namespace plane_pool

// The allocator of the plane lists: large blocks through the pool, default-initialising
// construction (no fill of a trivial element type unless a value is given).
template <class T>
struct PlaneAllocator {
  using value_type = T;

  PlaneAllocator() noexcept = default;
  template <class U>
  PlaneAllocator(const PlaneAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) {
      throw std::bad_array_new_length();
    }
    std::size_t bytes = n * sizeof(T);
    if (bytes >= POOL_MIN_BYTES) {
      return static_cast<T*>(plane_pool::take(bytes));
    }
    return static_cast<T*>(::operator new (bytes, std::align_val_t{64}));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) >= POOL_MIN_BYTES) {
      plane_pool::give(p);
    } else {
      ::operator delete (p, std::align_val_t{64});
    }
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) {
      ::new (static_cast<void*>(p)) U;
    } else {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  }

  friend bool operator==(const PlaneAllocator&, const PlaneAllocator&) noexcept { return true; }
};

// A list of trivial elements in plane memory; its count constructor and `resize` without a
// value leave the new elements unset.
template <class T>
using PoolVec = std::vector<T, PlaneAllocator<T>>;

class FloatPlane : public PoolVec<float> {
 public:
  using Base = PoolVec<float>;

  FloatPlane() noexcept = default;
  // n zeros, as a vector's count constructor gives.
  explicit FloatPlane(size_type n) : Base(n, 0.0f) {}
  FloatPlane(size_type n, float value) : Base(n, value) {}
  FloatPlane(std::initializer_list<float> values) : Base(values) {}
  template <std::input_iterator It>
  FloatPlane(It first, It last) : Base(first, last) {}
  explicit FloatPlane(Base&& values) noexcept : Base(std::move(values)) {}
  explicit FloatPlane(const std::vector<float>& values) : Base(values.begin(), values.end()) {}

  // A copy of the values in a plain list.
  explicit operator std::vector<float>() const { return std::vector<float>(begin(), end()); }

  friend bool operator==(const FloatPlane& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
};

}  // namespace ostrel::compose::effects
