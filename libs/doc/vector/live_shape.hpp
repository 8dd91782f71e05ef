// Live shapes: the parameters a shape layer's outline was generated from (a rectangle with corner
// radii, an ellipse, a polygon or star, a line), kept beside the outline so that the shape can be
// edited through them. The vector engine builds the outline; this is the record and its saved form,
// one object tagged inside by "kind" ("rect", "ellipse", "polygon", "line", or the index 0 to 3).
//
// The record keeps the stored numbers as they are; what negative sizes, out-of-range side counts
// or radii mean is decided where the outline is built.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "base/json/codec.hpp"

namespace ostrel::doc::vector {

// Boxes are x, y, width, height in document pixels.
struct LiveRect {
  std::array<double, 4> rect{};
  std::array<double, 4> radii{};  // top-left, top-right, bottom-right, bottom-left
  friend bool operator==(const LiveRect&, const LiveRect&) = default;
};

struct LiveEllipse {
  std::array<double, 4> rect{};
  friend bool operator==(const LiveEllipse&, const LiveEllipse&) = default;
};

struct LivePolygon {
  std::array<double, 4> rect{};
  std::uint32_t sides = 5;  // drawn with 3 to 100
  double star_ratio = 1;    // strictly between 0 and 1: a star of twice as many points
  double corner_radius = 0;
  friend bool operator==(const LivePolygon&, const LivePolygon&) = default;
};

struct LiveLine {
  std::array<double, 2> from{};
  std::array<double, 2> to{};
  double weight = 1;
  friend bool operator==(const LiveLine&, const LiveLine&) = default;
};

struct LiveShape {
  using Rect = LiveRect;
  using Ellipse = LiveEllipse;
  using Polygon = LivePolygon;
  using Line = LiveLine;

  std::variant<Rect, Ellipse, Polygon, Line> value;

  friend bool operator==(const LiveShape&, const LiveShape&) = default;
};

constexpr auto json_schema(std::type_identity<LiveShape::Rect>) {
  using namespace base::json;
  using T = LiveShape::Rect;
  return struct_variant<T>("LiveShape::Rect", field("rect", &T::rect), field("radii", &T::radii));
}

constexpr auto json_schema(std::type_identity<LiveShape::Ellipse>) {
  using namespace base::json;
  using T = LiveShape::Ellipse;
  return struct_variant<T>("LiveShape::Ellipse", field("rect", &T::rect));
}

constexpr auto json_schema(std::type_identity<LiveShape::Polygon>) {
  using namespace base::json;
  using T = LiveShape::Polygon;
  return struct_variant<T>("LiveShape::Polygon", field("rect", &T::rect), field("sides", &T::sides),
                           field("star_ratio", &T::star_ratio),
                           field("corner_radius", &T::corner_radius).or_default());
}

constexpr auto json_schema(std::type_identity<LiveShape::Line>) {
  using namespace base::json;
  using T = LiveShape::Line;
  return struct_variant<T>("LiveShape::Line", field("from", &T::from), field("to", &T::to),
                           field("weight", &T::weight));
}

constexpr auto json_schema(std::type_identity<decltype(LiveShape::value)>) {
  return base::json::tagged_variant<decltype(LiveShape::value)>("LiveShape", "kind", "rect",
                                                                "ellipse", "polygon", "line");
}

}  // namespace ostrel::doc::vector

namespace ostrel::base::json {

template <>
struct Codec<doc::vector::LiveShape> {
  static constexpr bool defined = true;
  template <class S>
  static bool save(S& sink, const doc::vector::LiveShape& shape) {
    return json::save(sink, shape.value);
  }
  template <class J>
  static Status read(const J& json, doc::vector::LiveShape& out) {
    return json::read(json, out.value);
  }
};

}  // namespace ostrel::base::json
