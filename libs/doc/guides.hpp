// Ruler guides: the positions of a document's horizontal and vertical guides and the colours of
// individual guides, kept in step with the positions by `set_color` and `prune_colors`.
//
// A guide has no identity beyond its orientation and exact position; positions compare with IEEE
// equality (a NaN position matches nothing). Lists keep the order the editing left them in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "base/json/codec.hpp"

namespace ostrel::doc {

// Red, green and blue of a guide line. JSON: an array of exactly three integers 0..255.
using Rgb8 = std::array<std::uint8_t, 3>;

// The colour array of a guide, read with its own length rule (a longer array is refused as
// having too many elements).
struct GuideRgb {
  Rgb8 value{};
  friend bool operator==(const GuideRgb&, const GuideRgb&) = default;
};

struct GuideColor {
  bool vertical = false;
  double position = 0.0;
  GuideRgb rgb;

  friend bool operator==(const GuideColor&, const GuideColor&) = default;
};

constexpr auto json_schema(std::type_identity<GuideColor>) {
  using namespace base::json;
  return record<GuideColor>("GuideColor", field("vertical", &GuideColor::vertical),
                            field("position", &GuideColor::position),
                            field("rgb", &GuideColor::rgb));
}

struct Guides {
  std::vector<double> horizontal;
  std::vector<double> vertical;
  std::vector<GuideColor> colors;

  // The colour of the first entry with this orientation and exactly this position.
  std::optional<Rgb8> color(bool is_vertical, double position) const;
  // Drops every entry of the guide, then appends {orientation, position, rgb} when given.
  void set_color(bool is_vertical, std::optional<Rgb8> rgb, double position);
  // Drops the entries whose position is not in the list of their orientation.
  void prune_colors();

  friend bool operator==(const Guides&, const Guides&) = default;
};

constexpr auto json_schema(std::type_identity<Guides>) {
  using namespace base::json;
  return record<Guides>("Guides", field("horizontal", &Guides::horizontal),
                        field("vertical", &Guides::vertical),
                        field("colors", &Guides::colors).or_default().skip_if_empty());
}

}  // namespace ostrel::doc

template <>
struct ostrel::base::json::Codec<ostrel::doc::GuideRgb> {
  static constexpr bool defined = true;

  template <class S>
  static bool save(S& sink, const ostrel::doc::GuideRgb& rgb) {
    return json::save(sink, rgb.value);
  }
  template <class J>
  static Status read(const J& json, ostrel::doc::GuideRgb& out) {
    if (json.is_array() && json.size() > 3) {
      return std::unexpected(invalid_length(json.size(), "fewer elements in array"));
    }
    return json::read(json, out.value);
  }
};
