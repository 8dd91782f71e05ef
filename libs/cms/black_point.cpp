// Black points of profiles for black-point compensation, and the device white of colour spaces.
#include "cms/transform.hpp"

namespace ostrel::cms::transform {

CmsResult<double> black_point(const profile::Profile& p, Intent intent) {
  using profile::ColorSpace;
  auto kind = p.color_space.kind;
  if (kind == ColorSpace::Kind::Xyz || kind == ColorSpace::Kind::Lab) {
    return 0.0;
  }
  bool shaper_like =
      std::none_of(p.a2b.begin(), p.a2b.end(), [](const auto& t) { return t.has_value(); });
  if (!shaper_like && p.version[0] >= 4 &&
      (intent == Intent::Perceptual || intent == Intent::Saturation)) {
    // The black of the version 4 perceptual reference medium.
    return 0.0034731;
  }
  auto to_pcs = p.device_to_pcs(intent);
  if (!to_pcs) {
    return std::unexpected(to_pcs.error());
  }
  std::size_t channels = p.channels();
  std::array<float, 16> device{};
  if (kind == ColorSpace::Kind::Rgb || kind == ColorSpace::Kind::Gray || shaper_like) {
    device.fill(0.0f);
  } else {
    auto back = p.pcs_to_device(intent == Intent::Saturation ? Intent::Saturation
                                                             : Intent::RelativeColorimetric);
    if (!back) {
      device.fill(1.0f);
    } else {
      std::vector<pipeline::Stage> stages;
      if (back->pcs == profile::Pcs::Xyz) {
        stages.emplace_back(pipeline::stage::LabToXyz{});
      }
      for (auto& s : back->stages) {
        stages.push_back(std::move(s));
      }
      pipeline::Pipeline darkest(3, std::move(stages));
      std::array<float, 16> lab{};
      std::array<float, 16> out{};
      darkest.eval(lab, out);
      std::copy_n(out.begin(), std::min<std::size_t>(channels, 16), device.begin());
    }
  }
  pipeline::Pipeline eval(channels, std::move(to_pcs->stages));
  std::array<float, 16> out{};
  eval.eval(device, out);
  double y;
  if (to_pcs->pcs == profile::Pcs::Lab) {
    y = math::lab_to_xyz({static_cast<double>(out[0]), 0.0, 0.0}, math::D50)[1];
  } else {
    y = static_cast<double>(out[1]);
  }
  if (y < 0.0) {
    y = 0.0;
  }
  if (y > 0.5) {
    y = 0.5;
  }
  return y;
}

std::optional<std::vector<float>> device_white(const profile::ColorSpace& space) {
  using K = profile::ColorSpace::Kind;
  switch (space.kind) {
    case K::Lab:
      return std::vector<float>{1.0f, 0.5f, 0.5f};
    case K::Rgb:
      return std::vector<float>{1.0f, 1.0f, 1.0f};
    case K::Gray:
      return std::vector<float>{1.0f};
    case K::Cmyk:
      return std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f};
    case K::Cmy:
      return std::vector<float>{0.0f, 0.0f, 0.0f};
    default:
      return std::nullopt;
  }
}

}  // namespace ostrel::cms::transform
