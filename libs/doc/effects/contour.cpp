// Corner flags of contours and their listing as parameter values.
#include "doc/effects/contour.hpp"

namespace ostrel::doc::effects {

bool is_corner(const Contour& contour, std::size_t index) {
  const auto* custom = std::get_if<CustomContour>(&contour);
  return custom && index < custom->corners.size() && custom->corners[index];
}

base::json::Value contour_params(std::span<const Contour> contours, const ContourParam& param) {
  base::json::Value list = base::json::Value::array();
  for (const auto& contour : contours) {
    list.push_back(param(contour));
  }
  return list;
}

}  // namespace ostrel::doc::effects
