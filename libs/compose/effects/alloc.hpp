// Fallible allocation of the large per-pixel lists of the effect, adjustment and fill renderers:
// a plane that cannot be had is an allocation error value, never the end of the process. The
// planes of the effect renderer come from the plane pool and are filled on the worker pool.
#pragma once

#include <cstddef>
#include <expected>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "compose/effects/plane_pool.hpp"
#include "raster/error.hpp"
#include "raster/memory.hpp"

namespace ostrel::compose::effects {

// Sets the n values at `data` to `value`, in parallel chunks on the worker pool.
void fill_values(float* data, std::size_t n, float value);
// Copies n values from `from` to `to` (not overlapping), in parallel chunks on the worker pool.
void copy_values(const float* from, float* to, std::size_t n);

// Maps the pages of [data, data + bytes) in parallel on the worker pool, where the system allows
// it. A fresh plane of a large map is otherwise faulted in page by page by the one thread that
// fills it, which costs more than the fill itself; failure only leaves that to the fill.
void prefault(void* data, std::size_t bytes);

// The byte count of n elements of T once the memory budget has admitted it, or the raster
// library's error (too large, or over the budget).
template <class T>
raster::Result<std::size_t> admit_elements(std::size_t n) {
  if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
    return std::unexpected(raster::Error::too_large());
  }
  std::size_t bytes = n * sizeof(T);
  if (bytes > 0) {
    if (auto admitted = raster::admit_reservation(bytes); !admitted) {
      return std::unexpected(admitted.error());
    }
  }
  return bytes;
}

// n copies of `value`, or the raster library's allocation error (too large, or not enough memory
// for the byte count). The memory budget is checked before anything is reserved.
template <class T>
raster::Result<std::vector<T>> try_vector(std::size_t n, const T& value = T{}) {
  auto admitted = admit_elements<T>(n);
  if (!admitted) {
    return std::unexpected(admitted.error());
  }
  std::size_t bytes = *admitted;
  try {
    std::vector<T> out;
    out.reserve(n);
    prefault(out.data(), bytes);
    out.resize(n, value);
    return out;
  } catch (const std::bad_alloc&) {
    return std::unexpected(raster::Error::out_of_memory(bytes));
  } catch (const std::length_error&) {
    return std::unexpected(raster::Error::too_large());
  }
}

// n elements of a trivial type left unset, in plane memory, for lists whose every element is
// written before it is read; the same errors as `try_vector`.
template <class T>
raster::Result<PoolVec<T>> try_scratch(std::size_t n) {
  static_assert(std::is_trivial_v<T>);
  auto admitted = admit_elements<T>(n);
  if (!admitted) {
    return std::unexpected(admitted.error());
  }
  std::size_t bytes = *admitted;
  try {
    PoolVec<T> out;
    out.resize(n);
    return out;
  } catch (const std::bad_alloc&) {
    return std::unexpected(raster::Error::out_of_memory(bytes));
  } catch (const std::length_error&) {
    return std::unexpected(raster::Error::too_large());
  }
}

// A plane of n values left unset, for planes whose every value is written before it is read;
// the same errors as `try_vector`.
inline raster::Result<FloatPlane> try_plane_unset(std::size_t n) {
  auto values = try_scratch<float>(n);
  if (!values) {
    return std::unexpected(values.error());
  }
  return FloatPlane(std::move(*values));
}

// A plane of n copies of `value`, filled on the worker pool; the same errors as `try_vector`.
inline raster::Result<FloatPlane> try_plane(std::size_t n, float value) {
  auto out = try_plane_unset(n);
  if (out) {
    fill_values(out->data(), n, value);
  }
  return out;
}

// A copy of n values, made on the worker pool; the same errors as `try_vector`.
inline raster::Result<FloatPlane> try_plane_copy(const float* from, std::size_t n) {
  auto out = try_plane_unset(n);
  if (out) {
    copy_values(from, out->data(), n);
  }
  return out;
}

// width x height as an element count, or none when the product overflows.
inline bool checked_area(std::size_t width, std::size_t height, std::size_t& out) {
  if (width != 0 && height > std::numeric_limits<std::size_t>::max() / width) {
    return false;
  }
  out = width * height;
  return true;
}

}  // namespace ostrel::compose::effects
