// Alpha and spot channels: a named surface with its overlay colour, opacity and what the colour
// indicates, and for a spot channel its ink and solidity.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "color/color.hpp"
#include "doc/file_encoding.hpp"
#include "raster/surface.hpp"

namespace ostrel::doc {

struct SpotInk {
  color::Color color;
  float solidity = 0.0f;  // 0..1
  friend bool operator==(const SpotInk&, const SpotInk&) = default;
};

struct AlphaChannel {
  std::string name;
  raster::Surface surface;
  std::optional<SpotInk> spot;
  color::Color color = color::Color::rgb(1.0f, 0.0f, 0.0f);  // the overlay colour
  float opacity = 0.5f;
  ColorIndicates indicates = ColorIndicates::MaskedAreas;

  AlphaChannel(std::string name_, raster::Surface surface_)
      : name(std::move(name_)), surface(std::move(surface_)) {}

  // The coverage of the overlay colour at channel value v: 1 - v where the colour marks masked
  // areas of an alpha channel, v for selected areas and for every spot channel.
  float overlay_coverage(float v) const {
    return !spot && indicates == ColorIndicates::MaskedAreas ? 1.0f - v : v;
  }

  friend bool operator==(const AlphaChannel&, const AlphaChannel&) = default;
};

}  // namespace ostrel::doc
