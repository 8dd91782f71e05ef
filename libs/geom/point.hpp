// Points in document pixels and unsigned sizes, with their JSON forms.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>

#include "base/json/schema.hpp"

namespace ostrel::geom {

// A position in document pixels.
struct Point {
  double x = 0;
  double y = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

// An extent; `area` is exact for every pair of sides.
struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  constexpr std::uint64_t area() const { return std::uint64_t{width} * height; }

  friend bool operator==(const Size&, const Size&) = default;
};

constexpr auto json_schema(std::type_identity<Point>) {
  using namespace base::json;
  return record<Point>("Point", field("x", &Point::x), field("y", &Point::y));
}

constexpr auto json_schema(std::type_identity<Size>) {
  using namespace base::json;
  return record<Size>("Size", field("width", &Size::width), field("height", &Size::height));
}

// Diagnostic text: Point { x: 1.5, y: 2.0 }.
std::string to_string(const Point& p);
std::string to_string(const Size& s);
std::ostream& operator<<(std::ostream& out, const Point& p);
std::ostream& operator<<(std::ostream& out, const Size& s);

// A 64-bit float as diagnostic text: shortest round trip, integral values keep ".0".
std::string float_text(double v);

}  // namespace ostrel::geom
