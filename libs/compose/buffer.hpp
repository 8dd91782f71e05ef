// `Buffer`: the compositor's working image of one rectangle, four f32 per pixel (red, green, blue,
// straight alpha), row-major; always RGBA whatever the document's colour mode. Every render entry
// point returns one, and every stage of the compositor works on them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "geom/rect.hpp"
#include "raster/rgba.hpp"

namespace ostrel::compose {

using Rgba = std::array<float, 4>;
using Rgb = std::array<float, 3>;
using geom::Rect;

namespace detail {
// Large pixel arrays: 2 MiB-aligned anonymous mappings advised to use huge pages, so that a fresh
// 256 MiB render result costs a hundred page faults rather than sixty thousand.
inline constexpr std::size_t LARGE_BYTES = std::size_t{4} << 20;
void* allocate_large(std::size_t bytes);
void free_large(void* p, std::size_t bytes) noexcept;
}  // namespace detail

// An allocator whose `resize(n)` and `vector(n)` leave new elements unset, so that buffers every
// pixel of which is about to be written are not zeroed first. Use `resize(n, value)` for values.
template <class T>
struct UninitAllocator {
  using value_type = T;
  UninitAllocator() = default;
  template <class U>
  UninitAllocator(const UninitAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= detail::LARGE_BYTES) {
      return static_cast<T*>(detail::allocate_large(bytes));
    }
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= detail::LARGE_BYTES) {
      detail::free_large(p, bytes);
      return;
    }
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  friend bool operator==(const UninitAllocator&, const UninitAllocator<U>&) {
    return true;
  }
};

using Pixels = std::vector<Rgba, UninitAllocator<Rgba>>;

struct Buffer {
  Pixels pixels;  // (y - y0) * width + (x - x0)
  Rect rect;

  // Every pixel (0, 0, 0, 0); large buffers are cleared on the worker pool.
  static Buffer transparent(const Rect& rect);
  // Every pixel `rgba`.
  static Buffer filled(const Rect& rect, const Rgba& rgba);
  // Pixels left unset, for a caller that writes every one of them.
  static Buffer uninitialised(const Rect& rect);

  std::size_t width() const { return rect.width(); }
  std::size_t height() const { return rect.height(); }
  std::size_t size() const { return pixels.size(); }
  bool empty() const { return pixels.empty(); }

  // Row y (document coordinate) of the buffer.
  std::span<Rgba> row(std::int32_t y) {
    return {pixels.data() + static_cast<std::size_t>(std::int64_t{y} - rect.y0) * width(), width()};
  }
  std::span<const Rgba> row(std::int32_t y) const {
    return {pixels.data() + static_cast<std::size_t>(std::int64_t{y} - rect.y0) * width(), width()};
  }

  // Each pixel flattened over an opaque colour: a * c + (1 - a) * bg per colour, alpha 1.
  Buffer over_background(const Rgb& background) const;
  // Clamped to 0..1 (NaN as 0), floor(v * 255 + 0.5), at most 255; on the worker pool.
  raster::Rgba8Image to_rgba8() const;

  friend bool operator==(const Buffer& a, const Buffer& b) {
    return a.rect == b.rect && a.pixels == b.pixels;
  }
};

// width x height of the rectangle.
std::size_t pixel_count(const Rect& rect);

}  // namespace ostrel::compose
