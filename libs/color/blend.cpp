// Scalar entry points of the blend formulas: one dispatch on the mode per call.
#include "color/blend.hpp"

#include "color/blend_dispatch.hpp"

namespace ostrel::color::blend {

using detail::with_mode;

float channel(BlendMode mode, float cb, float cs, float u) {
  return with_mode(mode, [&](auto m) { return kernel::channel<decltype(m)::value>(cb, cs, u); });
}

Rgb blend_rgb_within(BlendMode mode, Rgb cb, Rgb cs, float u) {
  return with_mode(mode,
                   [&](auto m) { return kernel::blend_rgb_within<decltype(m)::value>(cb, cs, u); });
}

Rgb blend_rgb_hdr(BlendMode mode, Rgb cb, Rgb cs) {
  return with_mode(mode, [&](auto m) { return kernel::blend_rgb_hdr<decltype(m)::value>(cb, cs); });
}

Rgba composite(BlendMode mode, Rgba backdrop, Rgba source, float opacity) {
  return with_mode(mode, [&](auto m) {
    return kernel::composite<decltype(m)::value>(backdrop, source, opacity);
  });
}

Rgba composite_atop(BlendMode mode, Rgba backdrop, Rgba source, float opacity) {
  return with_mode(mode, [&](auto m) {
    return kernel::composite_atop<decltype(m)::value>(backdrop, source, opacity);
  });
}

}  // namespace ostrel::color::blend
