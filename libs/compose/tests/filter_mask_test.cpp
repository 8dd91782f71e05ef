// Filter masks: white, black and grey masks over opaque and transparent pixels, the inverse, and
// surfaces of different formats left alone.
#include <gtest/gtest.h>

#include "compose/filter_mask.hpp"
#include "fixtures.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::compose;
using namespace ostrel::compose::testing;

const color::PixelFormat RGBA{ColorMode::Rgb, SampleType::F32, true};

raster::Surface filled(const Rect& r, std::vector<float> px) {
  raster::Surface s(RGBA);
  (void)s.fill_rect(r, px);
  return s;
}

TEST(FilterMask, MixAndUnmix) {
  const Rect r{0, 0, 4, 1};
  const raster::Surface u = filled(r, {1, 0, 0, 1});
  const raster::Surface f(RGBA);  // the filter made everything transparent
  struct Case {
    const char* name;
    float grey;
    std::vector<float> mixed;
  };
  const Case cases[] = {{"white", 1.0f, {0, 0, 0, 0}},
                        {"black", 0.0f, {1, 0, 0, 1}},
                        {"half", 0.5f, {1, 0, 0, 0.5f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc::LayerMask m = mask(r, c.grey);
    raster::Surface x = filter_mask::mix(u, f, m);
    EXPECT_EQ(x.pixel(1, 0), c.mixed);
    raster::Surface back = filter_mask::unmix(u, x, m);
    // Black cannot be undone: the unfiltered pixel stands in.
    std::vector<float> want =
        c.grey == 0.0f ? std::vector<float>{1, 0, 0, 1} : std::vector<float>{0, 0, 0, 0};
    EXPECT_EQ(back.pixel(1, 0), want);
  }
  // Density 0 behaves like a white mask.
  doc::LayerMask none = mask(r, 0.0f);
  none.density = 0.0f;
  EXPECT_EQ(filter_mask::mix(u, f, none).pixel(0, 0), (std::vector<float>{0, 0, 0, 0}));
}

TEST(FilterMask, FormatsWithoutAlphaAndMismatches) {
  const color::PixelFormat rgb{ColorMode::Rgb, SampleType::F32, false};
  raster::Surface u(rgb);
  raster::Surface f(rgb);
  const float a[] = {0.2f, 0.4f, 0.6f};
  const float b[] = {0.6f, 0.4f, 1.4f};
  u.write_pixel(0, 0, a);
  f.write_pixel(0, 0, b);
  raster::Surface x = filter_mask::mix(u, f, mask(Rect{0, 0, 1, 1}, 0.5f));
  auto p = x.pixel(0, 0);
  EXPECT_NEAR(p[0], 0.4f, 1e-6);
  EXPECT_NEAR(p[2], 1.0f, 1e-6);  // not clamped
  EXPECT_NEAR(filter_mask::unmix(u, x, mask(Rect{0, 0, 1, 1}, 0.5f)).pixel(0, 0)[2], 1.0f, 1e-6);
  raster::Surface other(RGBA);
  EXPECT_EQ(filter_mask::mix(u, other, mask(Rect{0, 0, 1, 1}, 0.5f)), other);
}

}  // namespace
