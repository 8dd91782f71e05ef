// Pattern painting shared by pattern fill layers, pattern overlays, pattern strokes and bevel
// textures: a document pattern converted once per render into a sampling tile (bilinear, wrapping
// in both directions, area-averaged when reduced), placed by an origin, a rotation and a scale.
//
// `PreparedPatterns` holds the converted tiles of one render under a byte budget, so that every
// band and layer using a pattern shares one copy. Patterns past the budget are converted again as
// tiles need them and live only while a user holds them. Nothing here reports errors: a pattern
// that is missing, unpaintable or cannot be converted gives no tile, and that paints nothing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "color/format.hpp"
#include "doc/pattern/pattern.hpp"
#include "geom/rect.hpp"
#include "raster/error.hpp"

namespace ostrel::compose::pattern {

using Rgba = std::array<float, 4>;
using doc::pattern::Pattern;

// Large 8- and 16-bit patterns are kept at their own depth (4 or 8 bytes per pixel).
inline constexpr std::uint64_t QUANTISED_ABOVE = std::uint64_t{1} << 24;

// Where a document position falls in a pattern: the pattern's top-left corner (phase included),
// the rotation and the pattern pixels per document pixel.
struct Placement {
  double origin_x = 0;
  double origin_y = 0;
  double cos = 1;
  double sin = 0;
  double inv_scale = 1;

  // The origin is the rectangle's corner when linked and the rectangle is not empty, else (0, 0);
  // then the phase is added. A scale not above 0.001, or not finite, counts as 1.
  static Placement make(const geom::Rect& rect, bool link, float phase_x, float phase_y,
                        float scale, float angle_degrees);
  // The same with an anchor point in place of the rectangle's corner.
  static Placement anchored(bool anchored, double anchor_x, double anchor_y, float phase_x,
                            float phase_y, float scale, float angle_degrees);

  std::array<double, 5> parts() const { return {origin_x, origin_y, cos, sin, inv_scale}; }
  // The pattern position of a document position.
  std::array<double, 2> map(double x, double y) const;
};

class Tile {
 public:
  using Premultiplied = std::vector<std::array<float, 4>>;
  using Straight8 = std::vector<std::array<std::uint8_t, 4>>;
  using Straight16 = std::vector<std::array<std::uint16_t, 4>>;

  // The tile of a pattern seen in a colour mode; none when the pattern is not paintable or its
  // pixels cannot be read or held.
  static std::optional<Tile> new_in(const Pattern& pattern, ostrel::color::ColorMode mode);
  static std::optional<Tile> make(const Pattern& pattern) {
    return new_in(pattern, ostrel::color::ColorMode::Rgb);
  }
  static Tile from_premultiplied(std::uint32_t width, std::uint32_t height, Premultiplied pixels);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  bool is_quantised() const { return !std::holds_alternative<Premultiplied>(pixels_); }

  // Premultiplied RGBA at a continuous tile position; texel centres at half-integers.
  Rgba sample_premul(double x, double y) const;
  // Straight RGBA at a document position, averaged over up to 8 x 8 samples when reduced.
  Rgba sample_area(const Placement& placement, double x, double y) const;

 private:
  Rgba texel(std::size_t index) const;

  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::variant<Premultiplied, Straight8, Straight16> pixels_;
};

using TileRef = std::shared_ptr<const Tile>;

// Straight RGBA pixels of the rectangle, row-major; an allocation error when they cannot be held.
raster::Result<std::vector<Rgba>> render(const Tile& tile, const Placement& placement,
                                         const geom::Rect& rect);

// Rows y0..y1 (clipped to the pattern) as straight RGBA seen through a document colour mode
// (grey and CMYK modes pass every pixel through the mode and back). False when the rows cannot be
// held or read.
bool pattern_rgba_rows(const Pattern& pattern, ostrel::color::ColorMode mode, std::uint32_t y0,
                       std::uint32_t y1, std::vector<Rgba>& out);
std::vector<Rgba> pattern_rgba(const Pattern& pattern, ostrel::color::ColorMode mode);

// Straight quantised RGBA (8 or 16 bits per channel), read in bands of 256 rows; none when the
// pixels cannot be reserved or a band cannot be read.
template <class T>
std::optional<std::vector<std::array<T, 4>>> quantized_rgba(const Pattern& pattern,
                                                            ostrel::color::ColorMode mode);

enum class TileForm : std::uint8_t { None, Premultiplied, Straight8, Straight16 };
TileForm tile_form(const Pattern& pattern);

class PreparedPatterns {
 public:
  static constexpr std::uint64_t RENDER_BUDGET = 1073741824;
  static constexpr std::size_t MAX_SLOTS = 64;

  PreparedPatterns(std::span<const Pattern> patterns, std::uint64_t budget);
  PreparedPatterns(const PreparedPatterns&) = delete;
  PreparedPatterns& operator=(const PreparedPatterns&) = delete;

  // Sets the colour mode tiles are converted into; called before the first `get`.
  PreparedPatterns& in_mode(ostrel::color::ColorMode mode);
  std::span<const Pattern> source() const { return patterns_; }
  ostrel::color::ColorMode mode() const { return mode_; }

  // The tile of the pattern found by id, else by name; null when there is none.
  TileRef get(std::string_view id, std::string_view name) const;
  // The bytes admitted into slots so far.
  std::uint64_t admitted() const;

 private:
  struct Slot {
    std::once_flag once;
    TileRef tile;
  };

  std::span<const Pattern> patterns_;
  std::uint64_t budget_;
  ostrel::color::ColorMode mode_ = ostrel::color::ColorMode::Rgb;
  mutable std::mutex state_;
  mutable std::unordered_map<const Pattern*, std::shared_ptr<Slot>> slots_;
  mutable std::uint64_t total_ = 0;
  mutable std::mutex overflow_lock_;
  mutable std::unordered_map<const Pattern*, std::weak_ptr<const Tile>> overflow_;
  mutable std::atomic<bool> warned_{false};
};

}  // namespace ostrel::compose::pattern
