// Guide colour lookup and upkeep.
#include "doc/guides.hpp"

#include <algorithm>

namespace ostrel::doc {

std::optional<Rgb8> Guides::color(bool is_vertical, double position) const {
  for (const auto& entry : colors) {
    if (entry.vertical == is_vertical && entry.position == position) {
      return entry.rgb.value;
    }
  }
  return std::nullopt;
}

void Guides::set_color(bool is_vertical, std::optional<Rgb8> rgb, double position) {
  std::erase_if(colors, [&](const GuideColor& entry) {
    return entry.vertical == is_vertical && entry.position == position;
  });
  if (rgb) {
    colors.push_back({is_vertical, position, {*rgb}});
  }
}

void Guides::prune_colors() {
  std::erase_if(colors, [&](const GuideColor& entry) {
    const auto& positions = entry.vertical ? vertical : horizontal;
    return std::find(positions.begin(), positions.end(), entry.position) == positions.end();
  });
}

}  // namespace ostrel::doc
