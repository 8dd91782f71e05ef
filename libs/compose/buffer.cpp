// Buffer construction and conversion. Large buffers are filled on the worker pool so that their
// pages are first touched by the threads that will composite into them.
#include "compose/buffer.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "base/parallel.hpp"
#include "raster/memory.hpp"

namespace ostrel::compose {

namespace detail {

namespace {
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
}

// The mapping is over-allocated by one huge page and trimmed, so that its start is aligned.
void* allocate_large(std::size_t bytes) {
  const std::size_t length = bytes + HUGE_PAGE;
  void* raw = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) {
    raster::out_of_memory(bytes);
  }
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  if (aligned > start) {
    munmap(raw, aligned - start);
  }
  const std::uintptr_t end = start + length;
  const std::uintptr_t used_end = aligned + bytes;
  const std::uintptr_t tail = (used_end + 4095) & ~std::uintptr_t{4095};
  if (end > tail) {
    munmap(reinterpret_cast<void*>(tail), end - tail);
  }
  madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void free_large(void* p, std::size_t bytes) noexcept { munmap(p, bytes); }

}  // namespace detail

namespace {

constexpr std::size_t FILL_CHUNK = 1u << 16;

void fill_parallel(Pixels& pixels, const Rgba& value) {
  const std::size_t n = pixels.size();
  if (n <= FILL_CHUNK) {
    std::fill(pixels.begin(), pixels.end(), value);
    return;
  }
  base::parallel_for((n + FILL_CHUNK - 1) / FILL_CHUNK, [&](std::size_t k) {
    auto first = pixels.begin() + static_cast<std::ptrdiff_t>(k * FILL_CHUNK);
    auto last = pixels.begin() + static_cast<std::ptrdiff_t>(std::min(n, (k + 1) * FILL_CHUNK));
    std::fill(first, last, value);
  });
}

std::uint8_t to_byte(float v) {
  float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
  float scaled = std::min(c * 255.0f + 0.5f, 255.0f);
  return static_cast<std::uint8_t>(scaled);
}

}  // namespace

std::size_t pixel_count(const Rect& rect) {
  return static_cast<std::size_t>(rect.width()) * rect.height();
}

Buffer Buffer::uninitialised(const Rect& rect) {
  Buffer b;
  b.rect = rect;
  b.pixels.resize(pixel_count(rect));
  return b;
}

Buffer Buffer::transparent(const Rect& rect) { return filled(rect, {0.0f, 0.0f, 0.0f, 0.0f}); }

Buffer Buffer::filled(const Rect& rect, const Rgba& rgba) {
  Buffer b = uninitialised(rect);
  fill_parallel(b.pixels, rgba);
  return b;
}

Buffer Buffer::over_background(const Rgb& bg) const {
  Buffer out = uninitialised(rect);
  const std::size_t n = pixels.size();
  base::parallel_for((n + FILL_CHUNK - 1) / FILL_CHUNK, [&](std::size_t k) {
    const std::size_t end = std::min(n, (k + 1) * FILL_CHUNK);
    for (std::size_t i = k * FILL_CHUNK; i < end; ++i) {
      const Rgba& p = pixels[i];
      const float a = p[3];
      out.pixels[i] = {a * p[0] + (1.0f - a) * bg[0], a * p[1] + (1.0f - a) * bg[1],
                       a * p[2] + (1.0f - a) * bg[2], 1.0f};
    }
  });
  return out;
}

raster::Rgba8Image Buffer::to_rgba8() const {
  raster::Rgba8Image image = raster::Rgba8Image::make(rect.width(), rect.height());
  const std::size_t n = std::min(pixels.size(), image.pixels.size() / 4);
  constexpr std::size_t CHUNK = 16384;
  base::parallel_for((n + CHUNK - 1) / CHUNK, [&](std::size_t k) {
    const std::size_t end = std::min(n, (k + 1) * CHUNK);
    for (std::size_t i = k * CHUNK; i < end; ++i) {
      for (int c = 0; c < 4; ++c) {
        image.pixels[4 * i + static_cast<std::size_t>(c)] = to_byte(pixels[i][c]);
      }
    }
  });
  return image;
}

}  // namespace ostrel::compose
