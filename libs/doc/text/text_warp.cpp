// Whether and how a text warp deforms laid-out text.
#include "doc/text/text_warp.hpp"

namespace ostrel::doc::text {

std::optional<geom::warp::WarpStyle> preset_style(const TextWarp& warp) {
  auto style = geom::warp::parse_warp_style(warp.style);
  if (!style || !geom::warp::is_preset(*style) || geom::warp::psd_name(*style) != warp.style) {
    return std::nullopt;
  }
  return style;
}

std::optional<geom::warp::StyleWarp> style_warp(const TextWarp& warp,
                                                const std::array<double, 4>& bounds) {
  auto style = preset_style(warp);
  if (!style) {
    return std::nullopt;
  }
  return geom::warp::StyleWarp::make(*style, !warp.horizontal, bounds, warp.value,
                                     warp.horizontal_distortion, warp.vertical_distortion);
}

}  // namespace ostrel::doc::text
