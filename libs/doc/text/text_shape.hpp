// The frame text is set in (point text, a box, a path, the area inside a path), its orientation
// and its anti-aliasing method.
//
// Frame geometry is in text space, the layer's own pixel space that the layer's transform maps
// into the document.
#pragma once

#include <cstdint>
#include <type_traits>
#include <variant>

#include "base/json/schema.hpp"
#include "doc/vector/path.hpp"

namespace ostrel::doc::text {

// Point text: no frame; the first baseline starts at the origin of text space.
struct PointText {
  friend bool operator==(const PointText&, const PointText&) = default;
};

// Paragraph text inside the rectangle from (x, y) to (x + width, y + height).
struct BoxText {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  friend bool operator==(const BoxText&, const BoxText&) = default;
};

// Type on a path: the text runs along one subpath from `start` pixels after its first anchor;
// `flip` runs it the other way, on the other side.
struct PathText {
  vector::Subpath path;
  float start = 0.0f;
  bool flip = false;
  friend bool operator==(const PathText&, const PathText&) = default;
};

// Area type: the text is set inside the region the whole path encloses.
struct AreaText {
  vector::Path path;
  friend bool operator==(const AreaText&, const AreaText&) = default;
};

using TextShape = std::variant<PointText, BoxText, PathText, AreaText>;

enum class Orientation : std::uint8_t { Horizontal, Vertical };

enum class AntiAlias : std::uint8_t { None, Sharp, Crisp, Strong, Smooth, Windows, WindowsLcd };

constexpr auto json_schema(std::type_identity<BoxText>) {
  using namespace base::json;
  return struct_variant<BoxText>("TextShape::Box", field("x", &BoxText::x), field("y", &BoxText::y),
                                 field("width", &BoxText::width),
                                 field("height", &BoxText::height));
}

constexpr auto json_schema(std::type_identity<PathText>) {
  using namespace base::json;
  return struct_variant<PathText>("TextShape::Path", field("path", &PathText::path),
                                  field("start", &PathText::start), field("flip", &PathText::flip));
}

constexpr auto json_schema(std::type_identity<AreaText>) {
  using namespace base::json;
  return struct_variant<AreaText>("TextShape::Area", field("path", &AreaText::path));
}

constexpr auto json_schema(std::type_identity<TextShape>) {
  return base::json::variant<TextShape>("TextShape", "Point", "Box", "Path", "Area");
}

constexpr auto json_schema(std::type_identity<Orientation>) {
  using namespace base::json;
  return enumeration<Orientation>("Orientation", {{Orientation::Horizontal, "Horizontal"},
                                                  {Orientation::Vertical, "Vertical"}});
}

constexpr auto json_schema(std::type_identity<AntiAlias>) {
  using namespace base::json;
  return enumeration<AntiAlias>("AntiAlias", {{AntiAlias::None, "None"},
                                              {AntiAlias::Sharp, "Sharp"},
                                              {AntiAlias::Crisp, "Crisp"},
                                              {AntiAlias::Strong, "Strong"},
                                              {AntiAlias::Smooth, "Smooth"},
                                              {AntiAlias::Windows, "Windows"},
                                              {AntiAlias::WindowsLcd, "WindowsLcd"}});
}

}  // namespace ostrel::doc::text
