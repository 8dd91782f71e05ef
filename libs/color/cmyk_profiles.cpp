// Profiles to CMYK transforms. Colour transforms are not available to the colour library yet, so
// every profile falls back to the defaults and the defaults themselves fall back to the plain
// formulas, exactly as when a transform fails to build.
#include "color/cmyk_profiles.hpp"

namespace ostrel::color::convert::detail {

std::expected<CmykSpaceRef, CmykFallback> build_cmyk_space(std::span<const std::uint8_t>) {
  return std::unexpected(
      CmykFallback{CmykFallback::Reason::NoTransform, "colour transforms are not available"});
}

std::optional<CmykTransform> build_cmyk_to_srgb_default() { return std::nullopt; }

std::optional<CmykTransform> build_srgb_to_cmyk_default() { return std::nullopt; }

}  // namespace ostrel::color::convert::detail
