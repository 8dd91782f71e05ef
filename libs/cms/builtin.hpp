// The built-in profiles: twelve named working spaces (RGB, grey, Lab and the synthetic coated
// CMYK), the shared linear grey profile, the default profile of each document colour space and
// RGB profiles for images described by coding-independent code points. Each named profile is
// built once per process on first use and then shared read-only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cms/curve.hpp"
#include "cms/error.hpp"
#include "cms/math.hpp"
#include "cms/profile.hpp"

namespace ostrel::cms::builtin {

enum class Builtin : std::uint8_t {
  Srgb,
  DisplayP3,
  ArdoraRgbCompat,
  ProphotoCompat,
  LinearSrgb,
  AcesCg,
  Rec2020,
  GrayGamma22,
  SGray,
  DotGain20Compat,
  LabD50,
  CoatedCmyk,
};

inline constexpr std::array<Builtin, 12> ALL = {
    Builtin::Srgb,
    Builtin::DisplayP3,
    Builtin::ArdoraRgbCompat,
    Builtin::ProphotoCompat,
    Builtin::LinearSrgb,
    Builtin::AcesCg,
    Builtin::Rec2020,
    Builtin::GrayGamma22,
    Builtin::SGray,
    Builtin::DotGain20Compat,
    Builtin::LabD50,
    Builtin::CoatedCmyk,
};

std::string_view id(Builtin b);
std::string_view description(Builtin b);
// By alias after normalisation, else by description ignoring ASCII case.
std::optional<Builtin> from_id(std::string_view text);

// The shared profile, built on first use. `try_profile` reports running out of memory while
// building it; `profile` stops the process then.
CmsResult<std::reference_wrapper<const profile::Profile>> try_profile(Builtin b);
const profile::Profile& profile(Builtin b);
// Lab, RGB, grey and CMYK have defaults; other spaces none.
const profile::Profile* default_for(const profile::ColorSpace& space);
const profile::Profile& linear_gray();

// A fresh, unshared profile.
profile::Profile build(Builtin b);

struct Colorants {
  math::Mat3 matrix{};             // quantised, rows summing to the quantised D50 white
  std::optional<math::Mat3> chad;  // quantised adaptation, when the white is not D50
};
Colorants colorants(const math::Xy& red, const math::Xy& green, const math::Xy& blue,
                    const math::Vec3& white);

profile::Profile rgb(std::string description, const math::Xy& red, const math::Xy& green,
                     const math::Xy& blue, const math::Vec3& white, curve::Curve trc);
profile::Profile gray(std::string description, curve::Curve trc);

// RGB profile for H.273 colour primaries and transfer characteristics, or nothing.
std::optional<profile::Profile> cicp_rgb(std::uint16_t primaries, std::uint16_t transfer,
                                         bool float_linear);

}  // namespace ostrel::cms::builtin
