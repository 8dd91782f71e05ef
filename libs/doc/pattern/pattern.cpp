// Pattern ids, paint limits and lookup.
#include "doc/pattern/pattern.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace ostrel::doc::pattern {
namespace {

constexpr std::uint64_t PAINT_PIXELS = 67108864;    // 64 x 2^20
constexpr std::uint64_t WORKING_BYTES = 268435456;  // 256 MiB
// Samples read per step while hashing: a few rows of a wide pattern at most.
constexpr std::size_t CHUNK_SAMPLES = std::size_t{4} << 20;
constexpr std::uint64_t COORD_MAX = std::numeric_limits<std::int32_t>::max();

void put_u32_le(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

// The little-endian bytes of the floats.
std::uint64_t fnv_floats(std::uint64_t state, std::span<const float> values) {
  if constexpr (std::endian::native == std::endian::little) {
    return fnv(state, {reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()});
  } else {
    std::uint8_t bytes[4];
    for (float v : values) {
      put_u32_le(bytes, std::bit_cast<std::uint32_t>(v));
      state = fnv(state, bytes);
    }
    return state;
  }
}

// Feeds the samples of rows [0, height) x columns [0, width) in row-major order. The order is the
// same whatever the chunk shape, since a chunk is either whole rows or a run within one row.
// Pixels past the largest coordinate a surface can address are its default pixel.
std::uint64_t hash_samples(std::uint64_t h, const raster::Surface& surface, std::uint64_t width,
                           std::uint64_t height) {
  if (width == 0 || height == 0) {
    return h;
  }
  const std::size_t channels = surface.channels();
  const std::vector<float> fallback = surface.default_pixel();
  std::vector<float> buffer;
  const std::uint64_t addressable_w = std::min(width, COORD_MAX);
  const std::uint64_t row_samples = addressable_w * channels;
  auto outside = [&](std::uint64_t pixels, std::uint64_t state) {
    for (std::uint64_t i = 0; i < pixels; ++i) {
      state = fnv_floats(state, fallback);
    }
    return state;
  };
  for (std::uint64_t y = 0; y < height;) {
    if (y >= COORD_MAX) {
      h = outside(width, h);
      ++y;
      continue;
    }
    if (row_samples <= CHUNK_SAMPLES && width == addressable_w) {
      std::uint64_t rows = std::max<std::uint64_t>(1, CHUNK_SAMPLES / row_samples);
      rows = std::min({rows, height - y, COORD_MAX - y});
      geom::Rect r{0, static_cast<std::int32_t>(y), static_cast<std::int32_t>(addressable_w),
                   static_cast<std::int32_t>(y + rows)};
      surface.read_region_into(r, buffer);
      h = fnv_floats(h, buffer);
      y += rows;
      continue;
    }
    // One row in runs of columns.
    const std::uint64_t run = std::max<std::uint64_t>(1, CHUNK_SAMPLES / channels);
    for (std::uint64_t x = 0; x < addressable_w; x += run) {
      std::uint64_t x1 = std::min(addressable_w, x + run);
      geom::Rect r{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                   static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y + 1)};
      surface.read_region_into(r, buffer);
      h = fnv_floats(h, buffer);
    }
    h = outside(width - addressable_w, h);
    ++y;
  }
  return h;
}

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::uint64_t fnv(std::uint64_t state, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    state = (state ^ b) * FNV_PRIME;
  }
  return state;
}

std::uint32_t max_paint_pixels(color::SampleType sample) {
  switch (sample) {
    case color::SampleType::U8:
      return 67108864;
    case color::SampleType::U16:
      return 33554432;
    case color::SampleType::F32:
      break;
  }
  return 16777216;
}

std::string pattern_id(std::string_view name, const raster::Surface& surface, std::uint32_t width,
                       std::uint32_t height) {
  std::uint64_t h =
      fnv(FNV_OFFSET_BASIS, {reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
  std::uint8_t size[8];
  put_u32_le(size, width);
  put_u32_le(size + 4, height);
  h = fnv(h, size);
  h = hash_samples(h, surface, width, height);

  std::string format = color::to_string(surface.format());
  std::uint64_t g = fnv(h ^ 0x9e3779b97f4a7c15u,
                        {reinterpret_cast<const std::uint8_t*>(format.data()), format.size()});
  return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", h >> 32, (h >> 16) & 0xffff, h & 0xffff,
                     g >> 48, g & 0xffffffffffffu);
}

Pattern Pattern::create(std::string name, raster::Surface surface, std::uint32_t width,
                        std::uint32_t height) {
  std::string id = pattern_id(name, surface, width, height);
  return Pattern{std::move(id), std::move(name), std::move(surface), width, height};
}

geom::Rect Pattern::rect() const { return geom::Rect::from_size(width, height); }

std::string_view display_form(std::string_view name) {
  while (!name.empty() && name.back() == '\0') {
    name.remove_suffix(1);
  }
  if (name.starts_with("$$$/")) {
    if (auto eq = name.find('=', 4); eq != std::string_view::npos) {
      return name.substr(eq + 1);
    }
  }
  return name;
}

std::string_view Pattern::display_name() const { return display_form(name); }

std::uint64_t Pattern::working_bytes() const {
  std::uint64_t p = pixel_count();
  if (p <= WORKING_BYTES / 16) {
    return 16 * p;
  }
  std::uint64_t per_pixel = 4 * color::bytes(surface.format().sample);
  std::uint64_t out = 0;
  if (__builtin_mul_overflow(p, per_pixel, &out)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return out;
}

bool Pattern::is_paintable() const {
  if (is_empty() || pixel_count() > PAINT_PIXELS) {
    return false;
  }
  return working_bytes() <= WORKING_BYTES;
}

std::optional<std::string> Pattern::paint_problem() const {
  if (is_empty()) {
    return "it is empty";
  }
  if (is_paintable()) {
    return std::nullopt;
  }
  auto sample = surface.format().sample;
  return fmt::format(
      "it is {} \u00d7 {} px at {} bits per channel, and a pattern of that depth paints up to {} "
      "px in all",
      width, height, color::bits(sample), max_paint_pixels(sample));
}

const Pattern* find(std::span<const Pattern> patterns, std::string_view id, std::string_view name) {
  if (!id.empty()) {
    for (const auto& p : patterns) {
      if (p.id == id) {
        return &p;
      }
    }
  }
  if (name.empty() || patterns.empty()) {
    return nullptr;
  }
  for (const auto& p : patterns) {
    if (p.name == name) {
      return &p;
    }
  }
  std::string_view wanted = display_form(name);
  for (const auto& p : patterns) {
    if (ascii_equal_ignoring_case(p.display_name(), wanted)) {
      return &p;
    }
  }
  return nullptr;
}

}  // namespace ostrel::doc::pattern
