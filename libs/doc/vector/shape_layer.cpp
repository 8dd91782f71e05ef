// Queries on shape layer content.
#include "doc/vector/shape_layer.hpp"

#include <cmath>

namespace ostrel::doc::vector {

bool ShapeLayer::has_soft_mask() const {
  return (std::isfinite(density) && density < 1.0f) || (std::isfinite(feather) && feather > 0.0f);
}

}  // namespace ostrel::doc::vector
