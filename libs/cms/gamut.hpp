// Gamut check: whether a colour of a source profile survives conversion into a destination
// profile, by the CIE 1976 difference between the colour and its round trip through the
// destination device. For one, three and four source channels the difference is sampled once
// into a lookup table.
#pragma once

#include <optional>
#include <span>

#include "cms/clut.hpp"
#include "cms/error.hpp"
#include "cms/pipeline.hpp"
#include "cms/profile.hpp"

namespace ostrel::cms::gamut {

struct GamutCheck {
  pipeline::Pipeline reference;   // source to encoded Lab
  pipeline::Pipeline round_trip;  // source to destination (clamped) to encoded Lab
  std::optional<clut::Clut> table;
  std::size_t channels = 0;
  float threshold = 0.0f;

  static CmsResult<GamutCheck> create(const profile::Profile& source,
                                      const profile::Profile& destination, float threshold);
  // `color` holds at least `channels` values.
  float delta_e(std::span<const float> color) const;
  // A difference equal to the threshold is in gamut.
  bool out_of_gamut(std::span<const float> color) const { return delta_e(color) > threshold; }
};

}  // namespace ostrel::cms::gamut
