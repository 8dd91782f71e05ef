// Gradient fill rendering: ramp samples along the geometry, dithering onto a grid, empty ramps,
// CMYK ramps, and the gradient tool's handles with their inverse.
#include <gtest/gtest.h>

#include <cmath>

#include "compose/fill/gradient_fill.hpp"

namespace {

using namespace ostrel::compose::gradient_fill;
using ostrel::color::Color;
using ostrel::geom::Rect;

const ostrel::color::GradientStops BLACK_WHITE{{0.0f, Color::rgb(0, 0, 0)},
                                               {1.0f, Color::rgb(1, 1, 1)}};

TEST(GradientFill, RendersAlongTheGeometry) {
  FillGeometry g;
  g.angle = 0;
  std::optional<Ramp<4>> ramp = rgb_ramp(BLACK_WHITE, {{0.0f, 1.0f}, {1.0f, 0.5f}}, {});
  Rect frame{0, 0, 4, 1};
  auto px = render_ramp<4>(ramp, g, {0, 0, 4, 2}, frame, std::nullopt);
  ASSERT_TRUE(px);
  ASSERT_EQ(px->size(), 8u);
  // Pixel centres 0.5 .. 3.5 give t = 0, 0.25, 0.5, 0.75; the opacity falls from 1 to 0.5.
  const float t[] = {0, 0.25f, 0.5f, 0.75f};
  for (std::size_t i = 0; i < 8; ++i) {
    float want = t[i % 4];
    EXPECT_NEAR((*px)[i][0], want, 1e-6f) << i;
    EXPECT_NEAR((*px)[i][3], 1.0f - 0.5f * want, 1e-6f) << i;
  }
  g.reverse = true;
  auto back = render_ramp<4>(ramp, g, {1, 0, 2, 1}, frame, std::nullopt);
  ASSERT_TRUE(back);
  EXPECT_NEAR((*back)[0][0], 0.75f, 1e-6f);

  auto none = render_ramp<4>(std::nullopt, g, {0, 0, 3, 1}, frame, std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->size(), 3u);
  EXPECT_EQ((*none)[1], (std::array<float, 4>{0, 0, 0, 0}));
  // No colour stops: colour zeros and an alpha of 0 whatever the opacity stops say.
  std::optional<Ramp<4>> empty = rgb_ramp({}, {{0.0f, 1.0f}}, {});
  auto zeros = render_ramp<4>(empty, g, {0, 0, 2, 1}, frame, std::nullopt);
  ASSERT_TRUE(zeros);
  EXPECT_EQ((*zeros)[0], (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(GradientFill, DitherStaysNearAndOnTheGrid) {
  FillGeometry g;
  g.angle = 0;
  g.dither = true;
  std::optional<Ramp<4>> ramp = rgb_ramp(
      {{0.0f, Color::rgba(0.3f, 0.3f, 0.3f, 0.6f)}, {1.0f, Color::rgba(0.7f, 0.7f, 0.7f, 0.6f)}},
      {}, {});
  Rect frame{0, 0, 64, 64};
  auto plain = render_ramp<4>(ramp, g, frame, frame, std::nullopt);
  auto grid = render_ramp<4>(ramp, g, frame, frame, 255.0f);
  g.dither = false;
  auto clean = render_ramp<4>(ramp, g, frame, frame, 255.0f);
  ASSERT_TRUE(plain && grid && clean);
  bool moved = false;
  for (std::size_t i = 0; i < clean->size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_LE(std::fabs((*plain)[i][k] - (*clean)[i][k]), 0.5f / 255.0f + 1e-6f);
      float code = (*grid)[i][k] * 255.0f;
      EXPECT_NEAR(code, std::round(code), 1e-3f);
      moved = moved || (*plain)[i][k] != (*clean)[i][k];
    }
    EXPECT_EQ((*plain)[i][3], 0.6f);  // alpha is never dithered
    EXPECT_EQ((*grid)[i][3], 0.6f);
  }
  EXPECT_TRUE(moved);
}

TEST(GradientFill, CmykRampKeepsAlphaFifth) {
  Ramp<5> r = cmyk_ramp(
      {{0.0f, Color{ostrel::color::ColorMode::Cmyk, {0.1f, 0.2f, 0.3f, 0.4f}, 0.5f}}}, {}, {});
  auto v = r.sample(0.3f);
  EXPECT_EQ(v, (std::array<float, 5>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
}

TEST(GradientHandles, RoundTrip) {
  Rect frame{10, 20, 110, 70};
  struct Case {
    GradientStyle style;
    float angle, scale, ox, oy;
  };
  const Case cases[] = {
      {GradientStyle::Linear, 30, 1.5f, 0.1f, -0.2f},  {GradientStyle::Radial, -45, 0.5f, 0, 0.25f},
      {GradientStyle::Angle, 120, 2, -0.3f, 0},        {GradientStyle::Reflected, 0, 1, 0, 0},
      {GradientStyle::Diamond, 90, 0.75f, 0.2f, 0.2f},
  };
  for (const Case& c : cases) {
    Handles h = handles(c.style, frame, c.angle, c.scale, c.ox, c.oy);
    HandleParams p = from_handles(c.style, h, frame, 7);
    EXPECT_NEAR(p.angle, c.angle, 1e-3f);
    EXPECT_NEAR(p.scale, c.scale, 1e-4f);
    EXPECT_NEAR(p.offset_x, c.ox, 1e-5f);
    EXPECT_NEAR(p.offset_y, c.oy, 1e-5f);
  }
  // Linear at angle 0 over a 100-pixel-wide frame: handles at the frame's left and right edges.
  Handles flat = handles(GradientStyle::Linear, frame, 0, 1, 0, 0);
  EXPECT_NEAR(flat.start_x, 10, 1e-4f);
  EXPECT_NEAR(flat.end_x, 110, 1e-4f);
  EXPECT_NEAR(flat.start_y, 45, 1e-4f);
  // A zero-length drag keeps the angle and gives scale 0.5 / unit.
  HandleParams still = from_handles(GradientStyle::Radial, {60, 45, 60, 45}, frame, 33);
  EXPECT_EQ(still.angle, 33);
  float length = std::hypot(100 * std::cos(33 * 0.017453292f), 50 * std::sin(33 * 0.017453292f));
  EXPECT_NEAR(still.scale, 0.5f / (length / 2), 1e-5f);
}

}  // namespace

namespace {

TEST(CmykFill, SolidAndGradientSurfaces) {
  using ostrel::color::ColorMode;
  using ostrel::color::SampleType;
  Color ink{ColorMode::Cmyk, {0.2f, 0.4f, 0.6f, 0.8f}, 1.0f};
  auto solid = render_cmyk_solid(ink, {0, 0, 3, 2}, SampleType::F32);
  ASSERT_TRUE(solid);
  EXPECT_EQ(solid->format().mode, ColorMode::Cmyk);
  EXPECT_EQ(solid->pixel(2, 1), (std::vector<float>{0.2f, 0.4f, 0.6f, 0.8f, 1.0f}));
  EXPECT_EQ(solid->pixel(3, 1), (std::vector<float>{0, 0, 0, 0, 0}));

  FillGeometry g;
  g.angle = 0;
  Ramp<5> ramp = cmyk_ramp({{0.0f, Color{ColorMode::Cmyk, {0, 0, 0, 0}, 1}},
                            {1.0f, Color{ColorMode::Cmyk, {0, 0, 0, 1}, 1}}},
                           {}, {});
  auto grad = render_cmyk_gradient(ramp, g, {0, 0, 4, 1}, {0, 0, 4, 1}, SampleType::F32);
  ASSERT_TRUE(grad);
  EXPECT_NEAR(grad->pixel(2, 0)[3], 0.5f, 1e-6f);
  EXPECT_NEAR(grad->pixel(3, 0)[3], 0.75f, 1e-6f);
  EXPECT_EQ(grad->pixel(3, 0)[4], 1.0f);
}

}  // namespace

namespace {

using ostrel::color::ColorMode;
using ostrel::color::SampleType;
namespace doc = ostrel::doc;

doc::Fill gradient_fill(ostrel::color::GradientStops stops, std::vector<float> midpoints = {}) {
  doc::FillGradient g;
  g.stops = std::move(stops);
  g.midpoints = std::move(midpoints);
  g.angle = 0;
  return {g};
}

TEST(FillRecord, RampsOnlyForGradients) {
  EXPECT_FALSE(Ramp<4>::make(doc::Fill{Color::rgb(1, 0, 0)}));
  EXPECT_FALSE(Ramp<4>::make(doc::Fill{doc::FillPattern{}}));
  // Stops listed out of order are sorted; the midpoint stays with the first segment, so the grey
  // half-way colour is reached at a quarter.
  auto ramp = Ramp<4>::make(
      gradient_fill({{1.0f, Color::rgba(1, 1, 1, 0.5f)}, {0.0f, Color::rgb(0, 0, 0)}}, {0.25f}));
  ASSERT_TRUE(ramp);
  EXPECT_EQ(ramp->stops.front().first, 0.0f);
  EXPECT_EQ(ramp->midpoints, std::vector<float>{0.25f});
  const auto half = ramp->sample(0.25f);
  EXPECT_NEAR(half[0], 0.5f, 1e-6f);
  EXPECT_NEAR(half[3], 0.75f, 1e-6f);
  // An effect's gradient: its stops, or nothing without any.
  doc::effects::Gradient fx;
  auto fx_ramp = Ramp<4>::make(fx);
  ASSERT_TRUE(fx_ramp);
  EXPECT_EQ(fx_ramp->sample(1.0f), (std::array<float, 4>{1, 1, 1, 1}));
  fx.stops.clear();
  EXPECT_FALSE(Ramp<4>::make(fx));
}

TEST(FillRecord, RendersAndHandles) {
  const Rect frame{0, 0, 4, 1};
  auto grey = render(gradient_fill(BLACK_WHITE), frame, frame);
  ASSERT_TRUE(grey);
  const float t[] = {0, 0.25f, 0.5f, 0.75f};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR((*grey)[i][1], t[i], 1e-6f) << i;
    EXPECT_EQ((*grey)[i][3], 1.0f);
  }
  auto none = render(doc::Fill{Color::rgb(1, 0, 0)}, frame, frame);
  ASSERT_TRUE(none);
  EXPECT_EQ((*none)[2], (std::array<float, 4>{0, 0, 0, 0}));

  // Inks: a solid colour over the target, a gradient along the frame, nothing for a pattern.
  const Color ink{ColorMode::Cmyk, {0.2f, 0.4f, 0.6f, 0.8f}, 1.0f};
  auto solid = render_cmyk_fill(doc::Fill{ink}, {0, 0, 1, 1}, frame, SampleType::F32);
  ASSERT_TRUE(solid && *solid);
  EXPECT_EQ((*solid)->pixel(0, 0), (std::vector<float>{0.2f, 0.4f, 0.6f, 0.8f, 1.0f}));
  auto black = render_cmyk_fill(gradient_fill({{0.0f, Color{ColorMode::Cmyk, {0, 0, 0, 0}, 1}},
                                               {1.0f, Color{ColorMode::Cmyk, {0, 0, 0, 1}, 1}}}),
                                frame, frame, SampleType::F32);
  ASSERT_TRUE(black && *black);
  EXPECT_NEAR((*black)->pixel(3, 0)[3], 0.75f, 1e-6f);
  auto pattern = render_cmyk_fill(doc::Fill{doc::FillPattern{}}, frame, frame, SampleType::F32);
  ASSERT_TRUE(pattern);
  EXPECT_FALSE(*pattern);

  EXPECT_FALSE(fill_handles(doc::Fill{ink}, frame));
  doc::Fill fill = gradient_fill(BLACK_WHITE);
  auto& g = std::get<doc::FillGradient>(fill.value);
  g.style = GradientStyle::Radial;
  g.angle = 30;
  g.scale = 0.5f;
  g.offset = {0.25f, -0.5f};
  auto h = fill_handles(fill, frame);
  ASSERT_TRUE(h);
  const Handles want = handles(GradientStyle::Radial, frame, 30, 0.5f, 0.25f, -0.5f);
  EXPECT_EQ(h->start_x, want.start_x);
  EXPECT_EQ(h->end_y, want.end_y);
}

}  // namespace
