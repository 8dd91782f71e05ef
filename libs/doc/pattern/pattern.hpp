// Document patterns: a named image that pattern fills, pattern overlays and strokes of layer
// styles, the pattern stamp and brush textures paint by tiling it. Its id is derived from its
// content; this holds the record, its queries, the limits of a paintable pattern and the lookup of
// a pattern by id or name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "color/format.hpp"
#include "geom/rect.hpp"
#include "raster/surface.hpp"

namespace ostrel::doc::pattern {

inline constexpr std::uint64_t FNV_OFFSET_BASIS = 0xcbf29ce484222325u;
inline constexpr std::uint64_t FNV_PRIME = 0x100000001b3u;

// One 64-bit FNV-1a pass over the bytes, continuing from `state`.
std::uint64_t fnv(std::uint64_t state, std::span<const std::uint8_t> bytes);

// The most pixels a pattern of the sample type paints: 67108864, 33554432, 16777216.
std::uint32_t max_paint_pixels(color::SampleType sample);

// The content id of a pattern: its name, size, the samples of the width x height region read as
// normalised floats (row by row; absent tiles as the default pixel) and the surface's pixel
// format, hashed into 36 characters of lower-case hexadecimal in groups of 8, 4, 4, 4 and 12.
// The samples are streamed a few rows at a time; no full-size copy is made.
std::string pattern_id(std::string_view name, const raster::Surface& surface, std::uint32_t width,
                       std::uint32_t height);

struct Pattern {
  std::string id;    // compared byte for byte
  std::string name;  // possibly a localisation key, possibly ending in NUL characters
  raster::Surface surface;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // The pattern of those pixels with its content id; the surface's tiles are taken over.
  static Pattern create(std::string name, raster::Surface surface, std::uint32_t width,
                        std::uint32_t height);

  std::uint64_t pixel_count() const { return std::uint64_t{width} * height; }
  // (0, 0) to (width, height).
  geom::Rect rect() const;
  bool is_empty() const { return width == 0 || height == 0; }
  // The name without trailing NULs; of a "$$$/" key holding "=", the text after the first "=".
  std::string_view display_name() const;
  // Working memory to paint it: 16 bytes per pixel within 256 MiB, else four channels at the
  // pattern's own sample width (saturating).
  std::uint64_t working_bytes() const;
  // Not empty, at most 67108864 pixels and working memory within 256 MiB.
  bool is_paintable() const;
  // Why it would paint nothing, or none when it paints.
  std::optional<std::string> paint_problem() const;

  friend bool operator==(const Pattern&, const Pattern&) = default;
};

// The name as `display_name` shows a stored name.
std::string_view display_form(std::string_view name);

// The pattern a fill or effect refers to: by id when given and found, else by exact name, else by
// display form ignoring ASCII case; the first match in list order. Null when none matches.
const Pattern* find(std::span<const Pattern> patterns, std::string_view id, std::string_view name);

}  // namespace ostrel::doc::pattern
