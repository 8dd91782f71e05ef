// Profiles to CMYK transforms, through colour management: a document's CMYK profile gets relative
// colorimetric transforms with black-point compensation to and from the built-in sRGB profile,
// and the process-wide defaults join the built-in coated CMYK and sRGB profiles the same way.
#include "color/cmyk_profiles.hpp"

#include <exception>
#include <memory>

#include "cms/builtin.hpp"
#include "cms/profile.hpp"
#include "cms/transform.hpp"

namespace ostrel::color::convert::detail {
namespace {

using cms::builtin::Builtin;

constexpr cms::transform::TransformOptions OPTIONS{cms::Intent::RelativeColorimetric, true, true};

// A transform shared by the space that evaluates it; `eval_fast` needs no allocation.
template <std::size_t In, std::size_t Out>
std::expected<CmykTransform, std::string> make_transform(const cms::profile::Profile& source,
                                                         const cms::profile::Profile& destination) {
  auto built = cms::transform::Transform::with_options(source, destination, OPTIONS);
  if (!built) {
    return std::unexpected(built.error().message());
  }
  auto shared = std::make_shared<const cms::transform::Transform>(std::move(*built));
  return CmykTransform::wrap<In, Out>(std::move(shared));
}

template <std::size_t In, std::size_t Out>
std::optional<CmykTransform> make_default(Builtin source, Builtin destination) {
  try {
    auto from = cms::builtin::try_profile(source);
    auto to = cms::builtin::try_profile(destination);
    if (!from || !to) {
      return std::nullopt;
    }
    auto transform = make_transform<In, Out>(from->get(), to->get());
    return transform ? std::optional<CmykTransform>(std::move(*transform)) : std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;  // running out of memory while building: the formulas serve instead
  }
}

}  // namespace

std::expected<CmykSpaceRef, CmykFallback> build_cmyk_space(std::span<const std::uint8_t> bytes) {
  try {
    auto profile = cms::profile::Profile::parse(bytes);
    if (!profile) {
      return std::unexpected(
          CmykFallback{CmykFallback::Reason::Unreadable, profile.error().message()});
    }
    if (profile->color_space.kind != cms::profile::ColorSpace::Kind::Cmyk) {
      return std::unexpected(CmykFallback{CmykFallback::Reason::NotCmyk, {}});
    }
    auto coated = cms::builtin::try_profile(Builtin::CoatedCmyk);
    auto srgb = cms::builtin::try_profile(Builtin::Srgb);
    if (!coated || !srgb) {
      auto error = !coated ? coated.error() : srgb.error();
      return std::unexpected(CmykFallback{CmykFallback::Reason::NoTransform, error.message()});
    }
    std::uint64_t hash = profile->content_hash();
    if (hash == coated->get().content_hash()) {
      return std::unexpected(CmykFallback{CmykFallback::Reason::SameAsDefault, {}});
    }
    auto to_srgb = make_transform<4, 3>(*profile, srgb->get());
    if (!to_srgb) {
      return std::unexpected(CmykFallback{CmykFallback::Reason::NoTransform, to_srgb.error()});
    }
    auto from_srgb = make_transform<3, 4>(srgb->get(), *profile);
    if (!from_srgb) {
      return std::unexpected(CmykFallback{CmykFallback::Reason::NoTransform, from_srgb.error()});
    }
    return std::make_shared<const CmykSpace>(
        CmykSpace{std::move(*to_srgb), std::move(*from_srgb), hash});
  } catch (const std::exception&) {
    return std::unexpected(
        CmykFallback{CmykFallback::Reason::NoTransform, "not enough memory for colour management"});
  }
}

std::optional<CmykTransform> build_cmyk_to_srgb_default() {
  return make_default<4, 3>(Builtin::CoatedCmyk, Builtin::Srgb);
}

std::optional<CmykTransform> build_srgb_to_cmyk_default() {
  return make_default<3, 4>(Builtin::Srgb, Builtin::CoatedCmyk);
}

}  // namespace ostrel::color::convert::detail
