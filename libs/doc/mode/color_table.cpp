// Palette lookups.
#include "doc/mode/color_table.hpp"

#include <limits>

namespace ostrel::doc::mode {

std::array<float, 3> ColorTable::rgb(std::size_t index) const {
  if (index >= colors.size()) {
    return {0.0f, 0.0f, 0.0f};
  }
  const auto& e = colors[index];
  return {e[0] / 255.0f, e[1] / 255.0f, e[2] / 255.0f};
}

std::size_t ColorTable::nearest(const std::array<float, 3>& color) const {
  float best = std::numeric_limits<float>::max();
  std::size_t best_index = 0;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    float distance = 0.0f;
    for (std::size_t c = 0; c < 3; ++c) {
      float d = color[c] - colors[i][c] / 255.0f;
      distance += d * d;
    }
    if (distance < best) {
      best = distance;
      best_index = i;
    }
  }
  return best_index;
}

}  // namespace ostrel::doc::mode
