// Diagnostic text of the geometry value types.
#include "geom/rect.hpp"

#include <charconv>
#include <cmath>
#include <ostream>

#include <fmt/format.h>

namespace ostrel::geom {

std::string float_text(double v) {
  if (std::isnan(v)) {
    return "NaN";
  }
  if (std::isinf(v)) {
    return v > 0 ? "inf" : "-inf";
  }
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string out(buffer, result.ptr);
  if (out.find_first_of(".e") == std::string::npos) {
    out += ".0";
  }
  return out;
}

std::string to_string(const Point& p) {
  return fmt::format("Point {{ x: {}, y: {} }}", float_text(p.x), float_text(p.y));
}

std::string to_string(const Size& s) {
  return fmt::format("Size {{ width: {}, height: {} }}", s.width, s.height);
}

std::string to_string(const Rect& r) {
  return fmt::format("Rect {{ x0: {}, y0: {}, x1: {}, y1: {} }}", r.x0, r.y0, r.x1, r.y1);
}

std::string to_string(const TileCoord& c) {
  return fmt::format("TileCoord {{ x: {}, y: {} }}", c.x, c.y);
}

std::ostream& operator<<(std::ostream& out, const Point& p) { return out << to_string(p); }
std::ostream& operator<<(std::ostream& out, const Size& s) { return out << to_string(s); }
std::ostream& operator<<(std::ostream& out, const Rect& r) { return out << to_string(r); }
std::ostream& operator<<(std::ostream& out, const TileCoord& c) { return out << to_string(c); }

}  // namespace ostrel::geom
