// Artboards: a root group's rectangle of the document with its own background.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/json/schema.hpp"
#include "color/color.hpp"
#include "geom/rect.hpp"

namespace ostrel::doc::comps {

struct White {
  friend bool operator==(const White&, const White&) = default;
};
struct Black {
  friend bool operator==(const Black&, const Black&) = default;
};
struct Transparent {
  friend bool operator==(const Transparent&, const Transparent&) = default;
};

// What fills an artboard behind its layers. JSON: "white", "black", "transparent" or
// {"custom": colour}.
using ArtboardBackground = std::variant<White, Black, Transparent, color::Color>;

constexpr auto json_schema(std::type_identity<ArtboardBackground>) {
  return base::json::variant<ArtboardBackground>("ArtboardBackground", "white", "black",
                                                 "transparent", "custom");
}

// "white", "black", "transparent", "custom".
std::string_view name(const ArtboardBackground& background);
// The PSD type code: 1 white, 2 black, 3 transparent, 4 custom.
std::uint32_t psd_type(const ArtboardBackground& background);
// The fill colour as straight RGBA; none for a transparent background or a custom colour whose
// alpha is not above 0.
std::optional<std::array<float, 4>> rgba(const ArtboardBackground& background);

struct Artboard {
  geom::Rect rect;
  ArtboardBackground background = White{};
  std::string preset;  // the preset it was made from; empty when none

  friend bool operator==(const Artboard&, const Artboard&) = default;
};

constexpr auto json_schema(std::type_identity<Artboard>) {
  using namespace base::json;
  return record<Artboard>("Artboard", field("rect", &Artboard::rect),
                          field("background", &Artboard::background),
                          field("preset", &Artboard::preset).or_default());
}

}  // namespace ostrel::doc::comps
