// Building and querying the gamut check.
#include "cms/gamut.hpp"

#include <cmath>
#include <new>

#include "cms/builtin.hpp"
#include "cms/transform.hpp"

namespace ostrel::cms::gamut {
namespace {

float difference(const std::array<float, 16>& p, const std::array<float, 16>& q) {
  float dl = (p[0] - q[0]) * 100.0f;
  float da = (p[1] - q[1]) * 255.0f;
  float db = (p[2] - q[2]) * 255.0f;
  return std::sqrt(dl * dl + da * da + db * db);
}

}  // namespace

CmsResult<GamutCheck> GamutCheck::create(const profile::Profile& source,
                                         const profile::Profile& destination, float threshold) {
  using transform::link_stages;
  try {
    const profile::Profile& lab = builtin::profile(builtin::Builtin::LabD50);
    std::size_t n = source.channels();
    auto reference = link_stages(source, lab, Intent::RelativeColorimetric, false);
    if (!reference) {
      return std::unexpected(reference.error());
    }
    auto out = link_stages(source, destination, Intent::RelativeColorimetric, false);
    if (!out) {
      return std::unexpected(out.error());
    }
    auto back = link_stages(destination, lab, Intent::RelativeColorimetric, false);
    if (!back) {
      return std::unexpected(back.error());
    }
    std::vector<pipeline::Stage> trip = std::move(*out);
    trip.emplace_back(pipeline::stage::Clamp{});
    for (auto& s : *back) {
      trip.push_back(std::move(s));
    }
    GamutCheck g;
    g.reference = pipeline::Pipeline(n, std::move(*reference));
    g.round_trip = pipeline::Pipeline(n, std::move(trip));
    g.channels = n;
    g.threshold = threshold;
    std::vector<std::size_t> grid;
    if (n == 1) {
      grid = {256};
    } else if (n == 3) {
      grid = {33, 33, 33};
    } else if (n == 4) {
      grid = {17, 17, 17, 17};
    }
    if (!grid.empty()) {
      g.table = clut::Clut::sample_parallel(
          std::move(grid), 1, [&](std::span<const float> in, std::span<float> result) {
            std::array<float, 16> color{};
            std::copy(in.begin(), in.end(), color.begin());
            std::array<float, 16> p{};
            std::array<float, 16> q{};
            g.reference.eval(color, p);
            g.round_trip.eval(color, q);
            result[0] = difference(p, q);
          });
    }
    return g;
  } catch (const std::bad_alloc&) {
    return std::unexpected(CmsError::out_of_memory());
  }
}

float GamutCheck::delta_e(std::span<const float> color) const {
  std::array<float, 16> c{};
  std::copy_n(color.begin(), std::min<std::size_t>(channels, 16), c.begin());
  if (table) {
    for (std::size_t k = 0; k < channels; ++k) {
      if (c[k] < 0.0f) {
        c[k] = 0.0f;
      }
      if (c[k] > 1.0f) {
        c[k] = 1.0f;
      }
    }
    std::array<float, 16> out{};
    table->eval(c, out);
    return out[0];
  }
  std::array<float, 16> p{};
  std::array<float, 16> q{};
  reference.eval(c, p);
  round_trip.eval(c, q);
  float dl = (p[0] - q[0]) * 100.0f;
  float da = (p[1] - q[1]) * 255.0f;
  float db = (p[2] - q[2]) * 255.0f;
  return std::hypot(std::hypot(dl, da), db);
}

}  // namespace ostrel::cms::gamut
