// Integer pixel rectangles and tile coordinates: the addresses of every raster operation.
//
// Every operation either clamps or saturates at the signed 32-bit limits; none wraps. A rectangle
// lists the tiles it touches row by row (top to bottom, left to right), while tile coordinates
// order column first; surfaces and their callers rely on both orders.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <limits>
#include <string>
#include <type_traits>

#include "base/json/schema.hpp"
#include "geom/point.hpp"

namespace ostrel::geom {

inline constexpr std::int32_t TILE_SIZE = 256;
inline constexpr int TILE_SHIFT = 8;

namespace detail {
constexpr std::int32_t saturate(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (v > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(v);
}
}  // namespace detail

struct Rect;

// A tile column and row. Tile (x, y) covers the pixels x*256 <= px < x*256 + 256 and likewise
// for rows; ordering is by column, then row.
struct TileCoord {
  std::int32_t x = 0;
  std::int32_t y = 0;

  // The tile holding pixel (px, py): floor division by 256.
  static constexpr TileCoord containing(std::int32_t px, std::int32_t py) {
    return {px >> TILE_SHIFT, py >> TILE_SHIFT};
  }

  // The tile's pixel rectangle, saturating; tiles beyond +-2^23 come out clipped or empty.
  constexpr Rect rect() const;

  friend constexpr bool operator==(const TileCoord&, const TileCoord&) = default;
  friend constexpr auto operator<=>(const TileCoord&, const TileCoord&) = default;
};

// The tiles a rectangle touches, produced one at a time, rows top to bottom and columns left to
// right inside each row.
class TileRange {
 public:
  class Iterator {
   public:
    using value_type = TileCoord;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    constexpr Iterator() = default;
    constexpr TileCoord operator*() const { return {x_, y_}; }
    constexpr Iterator& operator++() {
      if (++x_ > c1_) {
        x_ = c0_;
        ++y_;
      }
      return *this;
    }
    constexpr Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    friend constexpr bool operator==(const Iterator& a, const Iterator& b) {
      return a.x_ == b.x_ && a.y_ == b.y_;
    }

   private:
    friend class TileRange;
    constexpr Iterator(std::int32_t x, std::int32_t y, std::int32_t c0, std::int32_t c1)
        : x_(x), y_(y), c0_(c0), c1_(c1) {}
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t c0_ = 0;
    std::int32_t c1_ = -1;
  };

  constexpr TileRange() = default;
  constexpr TileRange(std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1)
      : c0_(c0), r0_(r0), c1_(c1), r1_(r1) {}

  constexpr Iterator begin() const { return empty() ? end() : Iterator(c0_, r0_, c0_, c1_); }
  // One past the last row, at the first column; an empty range begins there too.
  constexpr Iterator end() const {
    return empty() ? Iterator(0, 0, 0, -1) : Iterator(c0_, r1_ + 1, c0_, c1_);
  }
  constexpr bool empty() const { return c1_ < c0_ || r1_ < r0_; }

  // Inclusive bounds.
  constexpr std::int32_t first_column() const { return c0_; }
  constexpr std::int32_t last_column() const { return c1_; }
  constexpr std::int32_t first_row() const { return r0_; }
  constexpr std::int32_t last_row() const { return r1_; }

 private:
  std::int32_t c0_ = 0;
  std::int32_t r0_ = 0;
  std::int32_t c1_ = -1;
  std::int32_t r1_ = -1;
};

// An integer pixel rectangle: minimum edges inclusive, maximum edges exclusive. Empty when
// x0 >= x1 or y0 >= y1; an inverted rectangle is a valid value that counts as empty.
struct Rect {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;

  static constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();

  // (0, 0, width, height) with each side clamped to 2^31 - 1.
  static constexpr Rect from_size(std::uint32_t width, std::uint32_t height) {
    return {0, 0, detail::saturate(width), detail::saturate(height)};
  }
  static constexpr Rect from_xywh(std::int32_t x, std::int32_t y, std::uint32_t width,
                                  std::uint32_t height) {
    return {x, y, detail::saturate(std::int64_t{x} + width),
            detail::saturate(std::int64_t{y} + height)};
  }

  constexpr std::uint32_t width() const {
    return x1 > x0 ? static_cast<std::uint32_t>(std::int64_t{x1} - x0) : 0;
  }
  constexpr std::uint32_t height() const {
    return y1 > y0 ? static_cast<std::uint32_t>(std::int64_t{y1} - y0) : 0;
  }
  // Each axis on its own: a rectangle empty in one axis still reports the other extent.
  constexpr Size size() const { return {width(), height()}; }
  constexpr bool is_empty() const { return x0 >= x1 || y0 >= y1; }

  constexpr bool contains(std::int32_t x, std::int32_t y) const {
    return x0 <= x && x < x1 && y0 <= y && y < y1;
  }
  // An empty other is contained by anything, even an empty rectangle.
  constexpr bool contains_rect(const Rect& o) const {
    return o.is_empty() || (o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1);
  }
  // The overlap, or (0, 0, 0, 0) when there is none (touching edges included).
  constexpr Rect intersect(const Rect& o) const {
    Rect r{x0 > o.x0 ? x0 : o.x0, y0 > o.y0 ? y0 : o.y0, x1 < o.x1 ? x1 : o.x1,
           y1 < o.y1 ? y1 : o.y1};
    return r.is_empty() ? Rect{} : r;
  }
  // The bounding box of both; an empty operand is ignored (and returned as is when this one is
  // empty, even if it is empty too).
  constexpr Rect union_with(const Rect& o) const {
    if (is_empty()) {
      return o;
    }
    if (o.is_empty()) {
      return *this;
    }
    return {x0 < o.x0 ? x0 : o.x0, y0 < o.y0 ? y0 : o.y0, x1 > o.x1 ? x1 : o.x1,
            y1 > o.y1 ? y1 : o.y1};
  }
  // Grows by n on every side (shrinks for negative n), saturating; not normalised.
  constexpr Rect inflate(std::int32_t n) const {
    return {detail::saturate(std::int64_t{x0} - n), detail::saturate(std::int64_t{y0} - n),
            detail::saturate(std::int64_t{x1} + n), detail::saturate(std::int64_t{y1} + n)};
  }
  constexpr Rect translate(std::int32_t dx, std::int32_t dy) const {
    return {detail::saturate(std::int64_t{x0} + dx), detail::saturate(std::int64_t{y0} + dy),
            detail::saturate(std::int64_t{x1} + dx), detail::saturate(std::int64_t{y1} + dy)};
  }

  constexpr TileRange tiles() const {
    if (is_empty()) {
      return {};
    }
    return {x0 >> TILE_SHIFT, y0 >> TILE_SHIFT, (x1 - 1) >> TILE_SHIFT, (y1 - 1) >> TILE_SHIFT};
  }
  constexpr std::uint64_t tile_count() const {
    if (is_empty()) {
      return 0;
    }
    auto columns = static_cast<std::uint64_t>(((x1 - 1) >> TILE_SHIFT) - (x0 >> TILE_SHIFT) + 1);
    auto rows = static_cast<std::uint64_t>(((y1 - 1) >> TILE_SHIFT) - (y0 >> TILE_SHIFT) + 1);
    return columns * rows;
  }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

constexpr Rect TileCoord::rect() const {
  std::int32_t rx0 = detail::saturate(std::int64_t{x} * TILE_SIZE);
  std::int32_t ry0 = detail::saturate(std::int64_t{y} * TILE_SIZE);
  return {rx0, ry0, detail::saturate(std::int64_t{rx0} + TILE_SIZE),
          detail::saturate(std::int64_t{ry0} + TILE_SIZE)};
}

constexpr auto json_schema(std::type_identity<Rect>) {
  using namespace base::json;
  return record<Rect>("Rect", field("x0", &Rect::x0), field("y0", &Rect::y0),
                      field("x1", &Rect::x1), field("y1", &Rect::y1));
}

// Diagnostic text: Rect { x0: 0, y0: 0, x1: 256, y1: 256 }.
std::string to_string(const Rect& r);
std::string to_string(const TileCoord& c);
std::ostream& operator<<(std::ostream& out, const Rect& r);
std::ostream& operator<<(std::ostream& out, const TileCoord& c);

}  // namespace ostrel::geom

template <>
struct std::hash<ostrel::geom::TileCoord> {
  std::size_t operator()(const ostrel::geom::TileCoord& c) const noexcept {
    auto packed = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x)) << 32) |
                  static_cast<std::uint32_t>(c.y);
    // A 64-bit mix so that neighbouring tiles spread over the buckets.
    packed ^= packed >> 33;
    packed *= 0xff51afd7ed558ccdULL;
    packed ^= packed >> 33;
    return static_cast<std::size_t>(packed);
  }
};
