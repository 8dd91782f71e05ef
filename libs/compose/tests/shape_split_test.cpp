// Shape splits: no split without a stroke, the two plain renders, the stroke fitted to a stored
// raster (opaque fill kept, float colours unclamped, integer ones clamped), frame shapes, and the
// cache's hits, keys, least-recently-used eviction, oversize pairs and purge.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "compose/fill/gradient_fill.hpp"
#include "compose/shape_split.hpp"
#include "doc/layer.hpp"

namespace {

using namespace ostrel;
using color::ColorMode;
using color::SampleType;
using compose::shape_split::Parts;
using doc::vector::ShapeLayer;
using geom::Rect;
namespace split = compose::shape_split;

doc::vector::Path square(double x0, double y0, double x1, double y1) {
  const std::array<std::array<double, 2>, 4> pts{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
  return doc::vector::Path{{doc::vector::Subpath::polygon(pts)}};
}

doc::vector::ShapeStroke blue_stroke(float width = 2) {
  doc::vector::ShapeStroke s;
  s.width = width;
  s.align = doc::vector::StrokeAlign::Center;
  s.paint = doc::Fill{color::Color::rgb(0, 0, 1)};
  return s;
}

// A square from 10 to 20 with a fill and a 2-pixel blue centre stroke.
ShapeLayer stroked(color::Color fill = color::Color::rgb(1, 0, 0)) {
  ShapeLayer shape;
  shape.path = square(10, 10, 20, 20);
  shape.fill = doc::Fill{fill};
  shape.stroke = blue_stroke();
  return shape;
}

using Px = std::array<float, 4>;

Px over(const Px& s, const Px& f) {
  const float a = s[3] + f[3] * (1 - s[3]);
  Px p{0, 0, 0, a};
  for (int c = 0; c < 3; ++c) {
    p[c] = a > 0 ? (s[c] * s[3] + f[c] * f[3] * (1 - s[3])) / a : 0;
  }
  return p;
}

class ShapeSplit : public ::testing::Test {
 protected:
  void SetUp() override { split::purge_cache(); }
  void TearDown() override { split::purge_cache(); }
};

TEST_F(ShapeSplit, OnlyStrokedShapesSplit) {
  ShapeLayer shape = stroked();
  shape.stroke.reset();
  EXPECT_FALSE(split::split(shape, Rect{0, 0, 32, 32}, SampleType::U8));
}

TEST_F(ShapeSplit, FillAndStrokeRenderedApart) {
  auto parts = split::split(stroked(), Rect{0, 0, 32, 32}, SampleType::F32);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->fill.format(), (color::PixelFormat{ColorMode::Rgb, SampleType::F32, true}));
  EXPECT_EQ(parts->fill.rgba(10, 15), (Px{1, 0, 0, 1}));
  EXPECT_EQ(parts->fill.rgba(9, 15), (Px{0, 0, 0, 0}));
  EXPECT_EQ(parts->stroke.rgba(9, 15), (Px{0, 0, 1, 1}));
  EXPECT_EQ(parts->stroke.rgba(10, 15), (Px{0, 0, 1, 1}));
  EXPECT_EQ(parts->stroke.rgba(15, 15), (Px{0, 0, 0, 0}));
}

TEST_F(ShapeSplit, GradientPaintsLaidOutInThePathBox) {
  // A black-to-white stroke paint across the square's box 10..20, or across the whole rectangle
  // when not aligned with the layer.
  const Rect r{0, 0, 32, 32};
  for (bool align : {true, false}) {
    doc::FillGradient g;
    g.stops = {{0.0f, color::Color::rgb(0, 0, 0)}, {1.0f, color::Color::rgb(1, 1, 1)}};
    g.angle = 0;
    g.align = align;
    ShapeLayer shape;
    shape.path = square(10, 10, 20, 20);
    shape.stroke = blue_stroke();
    shape.stroke->paint = doc::Fill{g};
    auto parts = split::split(shape, r, SampleType::F32);
    ASSERT_TRUE(parts);
    const Rect frame = align ? Rect{10, 10, 20, 20} : r;
    auto expected = compose::gradient_fill::render_quantized(
        shape.stroke->paint, Rect{9, 15, 21, 16}, frame, std::nullopt);
    ASSERT_TRUE(expected);
    for (int x : {9, 10, 19, 20}) {
      const Px p = parts->stroke.rgba(x, 15);
      const auto& want = (*expected)[static_cast<std::size_t>(x - 9)];
      EXPECT_NEAR(p[0], want[0], 1e-6) << align << " " << x;
      EXPECT_EQ(p[3], 1.0f) << align << " " << x;
    }
  }
}

TEST_F(ShapeSplit, StrokeFittedToTheRaster) {
  // A half-transparent red fill; the stored raster holds (0.2, 0.4, 0.6, 0.8) over 0..32.
  const Rect r{0, 0, 32, 32};
  ShapeLayer shape = stroked(color::Color::rgba(1, 0, 0, 0.5f));
  raster::Surface raster(color::PixelFormat{ColorMode::Rgb, SampleType::F32, true});
  const float v[] = {0.2f, 0.4f, 0.6f, 0.8f};
  ASSERT_TRUE(raster.fill_rect(r, v));
  shape.cache = raster;
  auto parts = split::split(shape, r, SampleType::F32);
  ASSERT_TRUE(parts);
  // Inside the fill, m = (0.8 - 0.5) / 0.5 = 0.6 and g = 0.5 x 0.4: red (0.16 - 0.2) / 0.6 falls
  // below 0 and stays there in float. The same holds under the stroke (10, 15) and where the
  // vector stroke is empty (15, 15): the raster's colour alone would not survive the fill.
  for (int x : {10, 15}) {
    const Px inside = parts->stroke.rgba(x, 15);
    EXPECT_NEAR(inside[0], -0.04f / 0.6f, 1e-6) << x;
    EXPECT_NEAR(inside[1], 0.32f / 0.6f, 1e-6) << x;
    EXPECT_NEAR(inside[2], 0.48f / 0.6f, 1e-6) << x;
    EXPECT_NEAR(inside[3], 0.6f, 1e-6) << x;
  }
  // Outside the fill the stroke becomes the raster.
  EXPECT_EQ(parts->stroke.rgba(30, 30), (Px{0.2f, 0.4f, 0.6f, 0.8f}));
  // Stroke over fill gives the raster everywhere the fill is not opaque.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const Px p = over(parts->stroke.rgba(x, y), parts->fill.rgba(x, y));
      for (int c = 0; c < 4; ++c) {
        ASSERT_NEAR(p[c], v[c], 1e-5) << x << "," << y << " " << c;
      }
    }
  }
  // Eight-bit parts clamp the fitted colour.
  auto u8 = split::split(shape, r, SampleType::U8);
  ASSERT_TRUE(u8);
  const Px clamped = u8->stroke.rgba(15, 15);
  EXPECT_EQ(clamped[0], 0.0f);
  EXPECT_FLOAT_EQ(clamped[1], 136.0f / 255.0f);
}

TEST_F(ShapeSplit, OpaqueFillKeepsTheStroke) {
  const Rect r{0, 0, 32, 32};
  ShapeLayer shape = stroked();
  raster::Surface raster(color::PixelFormat{ColorMode::Rgb, SampleType::U8, true});
  const float v[] = {0, 1, 0, 1};
  ASSERT_TRUE(raster.fill_rect(r, v));
  shape.cache = raster;
  auto parts = split::split(shape, r, SampleType::F32);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->stroke.rgba(10, 15), (Px{0, 0, 1, 1}));
  EXPECT_EQ(parts->stroke.rgba(15, 15), (Px{0, 0, 0, 0}));
  EXPECT_EQ(parts->stroke.rgba(9, 15), (Px{0, 1, 0, 1}));
}

TEST_F(ShapeSplit, FrameShapes) {
  auto frame = [](auto edit) {
    doc::Layer g = doc::Layer::group("frame", {});
    std::get<doc::Group>(g.content.value).frame_stroke = blue_stroke(4);
    g.vector_mask = doc::vector::VectorMask{square(4, 4, 12, 12)};
    edit(g);
    return g;
  };
  auto stroke_of = [](doc::Layer& g) -> doc::vector::ShapeStroke& {
    return *std::get<doc::Group>(g.content.value).frame_stroke;
  };
  struct Case {
    const char* name;
    std::function<void(doc::Layer&)> edit;
    bool framed;
  };
  const std::vector<Case> cases{
      {"frame", [](doc::Layer&) {}, true},
      {"width 0", [&](doc::Layer& g) { stroke_of(g).width = 0; }, false},
      {"infinite width", [&](doc::Layer& g) { stroke_of(g).width = INFINITY; }, false},
      {"NaN width", [&](doc::Layer& g) { stroke_of(g).width = NAN; }, false},
      {"opacity 0", [&](doc::Layer& g) { stroke_of(g).opacity = 0; }, false},
      {"no vector mask", [](doc::Layer& g) { g.vector_mask.reset(); }, false},
      {"disabled mask", [](doc::Layer& g) { g.vector_mask->enabled = false; }, false},
      {"empty path", [](doc::Layer& g) { g.vector_mask->path = {}; }, false},
      {"no frame stroke",
       [](doc::Layer& g) { std::get<doc::Group>(g.content.value).frame_stroke.reset(); }, false},
  };
  for (const Case& c : cases) {
    doc::Layer g = frame(c.edit);
    auto shape = split::frame_shape(g);
    EXPECT_EQ(shape.has_value(), c.framed) << c.name;
    EXPECT_EQ(split::frame_stroke(g, Rect{0, 0, 16, 16}, SampleType::U8).has_value(), c.framed)
        << c.name;
    if (shape) {
      EXPECT_EQ(shape->path, g.vector_mask->path);
      EXPECT_FALSE(shape->fill);
      EXPECT_FALSE(shape->cache);
      EXPECT_EQ(shape->stroke, stroke_of(g));
      EXPECT_EQ(shape->density, 1.0f);
      EXPECT_EQ(shape->feather, 0.0f);
    }
  }
  // A pixel layer is never a frame.
  doc::Layer pixels = doc::Layer::raster("p", {ColorMode::Rgb, SampleType::U8, true});
  pixels.vector_mask = doc::vector::VectorMask{square(4, 4, 12, 12)};
  EXPECT_FALSE(split::frame_shape(pixels));
  // The frame's stroke: 4 wide along the mask's outline, from 2 to 6 on the left.
  auto s = split::frame_stroke(frame([](doc::Layer&) {}), Rect{0, 0, 16, 16}, SampleType::F32);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->rgba(1, 8)[3], 0.0f);
  EXPECT_EQ(s->rgba(2, 8), (Px{0, 0, 1, 1}));
  EXPECT_EQ(s->rgba(5, 8), (Px{0, 0, 1, 1}));
  EXPECT_EQ(s->rgba(6, 8)[3], 0.0f);
}

TEST_F(ShapeSplit, RepeatedSplitsHitTheCache) {
  const ShapeLayer shape = stroked();
  const Rect r{0, 0, 32, 32};
  const auto before = split::renders();
  auto first = split::split(shape, r, SampleType::U8);
  auto second = split::split(shape, r, SampleType::U8);
  EXPECT_EQ(split::renders(), before + 1);
  ASSERT_TRUE(first && second);
  // A hit shares the cached tiles.
  EXPECT_TRUE(same_tile(first->stroke.tiles()[0].tile, second->stroke.tiles()[0].tile));
  (void)split::split(shape, Rect{0, 0, 32, 33}, SampleType::U8);
  EXPECT_EQ(split::renders(), before + 2);
  (void)split::split(shape, r, SampleType::U16);
  EXPECT_EQ(split::renders(), before + 3);
  ShapeLayer wider = shape;
  wider.stroke->width = 3;
  (void)split::split(wider, r, SampleType::U8);
  EXPECT_EQ(split::renders(), before + 4);
  // A raster whose tile is replaced is a new key, its unchanged copy is not.
  ShapeLayer with_raster = shape;
  with_raster.cache = raster::Surface(color::PixelFormat{ColorMode::Rgb, SampleType::U8, true});
  const float v[] = {1, 1, 1, 1};
  ASSERT_TRUE(with_raster.cache->fill_rect(Rect{0, 0, 4, 4}, v));
  (void)split::split(with_raster, r, SampleType::U8);
  ShapeLayer copy = with_raster;
  (void)split::split(copy, r, SampleType::U8);
  EXPECT_EQ(split::renders(), before + 5);
  copy.cache->write_pixel(0, 0, v);
  (void)split::split(copy, r, SampleType::U8);
  EXPECT_EQ(split::renders(), before + 6);
}

TEST_F(ShapeSplit, LeastRecentlyUsedEvictedAtThirtyThree) {
  const ShapeLayer shape = stroked();
  auto rect = [](int k) { return Rect{0, 0, 32, 32 + k}; };
  for (int k = 0; k < 32; ++k) {
    (void)split::split(shape, rect(k), SampleType::U8);
  }
  (void)split::split(shape, rect(0), SampleType::U8);  // 1 is now the least recently used
  const auto before = split::renders();
  (void)split::split(shape, rect(32), SampleType::U8);
  (void)split::split(shape, rect(0), SampleType::U8);
  (void)split::split(shape, rect(2), SampleType::U8);
  EXPECT_EQ(split::renders(), before + 1);
  (void)split::split(shape, rect(1), SampleType::U8);
  EXPECT_EQ(split::renders(), before + 2);
}

TEST_F(ShapeSplit, PurgeReturnsTheBytesHeld) {
  EXPECT_EQ(split::purge_cache(), 0u);
  auto parts = split::split(stroked(), Rect{0, 0, 300, 32}, SampleType::U16);
  ASSERT_TRUE(parts);
  const std::uint64_t bytes = split::entry_bytes(parts->fill, parts->stroke);
  EXPECT_EQ(bytes, (parts->fill.tile_count() + parts->stroke.tile_count()) * 256u * 256u * 8u);
  EXPECT_EQ(split::purge_cache(), bytes);
  EXPECT_EQ(split::purge_cache(), 0u);
  const auto before = split::renders();
  (void)split::split(stroked(), Rect{0, 0, 300, 32}, SampleType::U16);
  EXPECT_EQ(split::renders(), before + 1);
}

TEST_F(ShapeSplit, OversizePairsAreNotCachedAndEmptyTheCache) {
  (void)split::split(stroked(), Rect{0, 0, 32, 32}, SampleType::U8);
  // A float fill of 17 x 16 whole tiles holds 272 MiB.
  ShapeLayer big;
  big.path = square(0, 0, 4352, 4096);
  big.fill = doc::Fill{color::Color::rgb(1, 1, 1)};
  big.stroke = blue_stroke();
  const Rect r{0, 0, 4352, 4096};
  auto parts = split::split(big, r, SampleType::F32);
  ASSERT_TRUE(parts);
  EXPECT_GT(split::entry_bytes(parts->fill, parts->stroke), split::CACHE_BYTES);
  EXPECT_EQ(parts->fill.rgba(2000, 2000), (Px{1, 1, 1, 1}));
  EXPECT_EQ(split::purge_cache(), 0u);
}

}  // namespace
