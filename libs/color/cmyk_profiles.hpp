// The colour-management side of the CMYK working space: building the space of a profile's bytes
// and the two default transforms between the built-in coated CMYK and sRGB profiles. This is the
// one place of the colour library that turns profiles into transforms.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "color/cmyk.hpp"

namespace ostrel::color::convert::detail {

// Parses the profile, refuses a non-CMYK profile and the built-in coated profile itself, and
// builds the relative colorimetric transforms (black-point compensation on) to and from sRGB.
std::expected<CmykSpaceRef, CmykFallback> build_cmyk_space(std::span<const std::uint8_t> profile);

// Built-in coated CMYK to built-in sRGB, and back; empty when they cannot be built.
std::optional<CmykTransform> build_cmyk_to_srgb_default();
std::optional<CmykTransform> build_srgb_to_cmyk_default();

}  // namespace ostrel::color::convert::detail
