// Stroked shapes and frames through the render entry point: a frame group whose stroke lies over
// its masked content and outside its mask, under a stroked shape whose clipped layer reaches the
// fill but not the stroke; and the shape and frame extents.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "compose/extents.hpp"
#include "compose/fx_maps.hpp"
#include "compose/render.hpp"
#include "compose/shape_split.hpp"
#include "compose/tests/fixtures.hpp"
#include "vector/shape.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::compose;
using namespace ostrel::compose::testing;
using M = color::blend::BlendMode;

doc::vector::Path square(double x0, double y0, double x1, double y1) {
  const std::array<std::array<double, 2>, 4> pts{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
  return doc::vector::Path{{doc::vector::Subpath::polygon(pts)}};
}

doc::vector::ShapeStroke stroke(color::Color colour, float width = 2) {
  doc::vector::ShapeStroke s;
  s.width = width;
  s.align = doc::vector::StrokeAlign::Center;
  s.paint = doc::Fill{colour};
  return s;
}

// A frame group: grey content masked to the square 2..18, a yellow 2-pixel stroke along it.
doc::Layer frame(const doc::Document& d) {
  doc::Layer g = group({solid(d, d.bounds(), {0.5f, 0.5f, 0.5f, 1})}, M::Normal);
  g.vector_mask = doc::vector::VectorMask{square(2, 2, 18, 18)};
  std::get<doc::Group>(g.content.value).frame_stroke = stroke(color::Color::rgb(1, 1, 0));
  return g;
}

// A red square 4..12 with a blue 2-pixel stroke, its raster rendered from its vectors.
doc::Layer stroked_shape(const doc::Document& d) {
  doc::vector::ShapeLayer shape;
  shape.path = square(4, 4, 12, 12);
  shape.fill = doc::Fill{color::Color::rgb(1, 0, 0)};
  shape.stroke = stroke(color::Color::rgb(0, 0, 1));
  shape.cache = vector::render_shape(shape, d.pixel_format(), d.bounds());
  return doc::Layer("shape", doc::LayerContent{std::move(shape)});
}

TEST(ShapeRender, FrameAndStrokedShapeWithClippedLayer) {
  shape_split::purge_cache();
  doc::Document d = document(ColorMode::Rgb, SampleType::U8, 20, 20);
  d.layers.push_back(frame(d));
  d.layers.push_back(stroked_shape(d));
  d.layers.push_back(solid(d, Rect{0, 0, 8, 16}, {0, 1, 0, 1}));
  d.layers.back().clipped = true;
  const Buffer b = render::render(d, d.bounds());
  auto at = [&](int x, int y) { return b.pixels[static_cast<std::size_t>(y) * 20 + x]; };
  const Rgba clear{0, 0, 0, 0}, grey{128.0f / 255, 128.0f / 255, 128.0f / 255, 1},
      yellow{1, 1, 0, 1}, blue{0, 0, 1, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1};
  struct Case {
    int x, y;
    Rgba expected;
  };
  // The frame's ring covers 1..19 minus 3..17; the shape's ring 3..13 minus 5..11; the grey
  // content is stored in eight bits.
  const std::vector<Case> cases{
      {0, 0, clear},  {0, 8, clear},   {19, 8, clear},   // outside the frame and its stroke
      {1, 1, yellow}, {1, 8, yellow},  {18, 8, yellow},  // the stroke outside the mask
      {2, 8, yellow}, {17, 8, yellow}, {8, 2, yellow},   // the stroke over the content
      {13, 8, grey},  {15, 15, grey},                    // the content inside the mask
      {3, 8, blue},   {4, 8, blue},    {12, 8, blue},    // the shape's stroke, over the fill too
      {8, 3, blue},   {3, 3, blue},                      //   and its corner
      {5, 8, green},  {7, 5, green},                     // the clipped layer on the fill only
      {8, 8, red},    {10, 6, red},                      // the fill beyond the clipped layer
  };
  for (const Case& c : cases) {
    const Rgba p = at(c.x, c.y);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(p[k], c.expected[k], 1e-6) << c.x << "," << c.y << " channel " << k;
    }
  }
}

TEST(ShapeRender, PassThroughFrameStrokeAtTheGroupOpacity) {
  doc::Document d = document(ColorMode::Rgb, SampleType::F32, 20, 20);
  d.layers.push_back(frame(d));
  d.layers.back().blend = M::PassThrough;
  d.layers.back().opacity = 0.5f;
  const Buffer b = render::render(d, d.bounds());
  // Half of the grey inside the mask; the stroke at half strength over it and outside it.
  EXPECT_EQ(b.pixels[8 * 20 + 8], (Rgba{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(b.pixels[8 * 20 + 1], (Rgba{1, 1, 0, 0.5f}));
  const Rgba over = b.pixels[8 * 20 + 2];  // yellow at 0.5 over grey at 0.5
  EXPECT_NEAR(over[3], 0.75f, 1e-6);
  EXPECT_NEAR(over[0], (1 * 0.5f + 0.5f * 0.5f * 0.5f) / 0.75f, 1e-6);
  EXPECT_NEAR(over[2], (0.5f * 0.5f * 0.5f) / 0.75f, 1e-6);
}

TEST(ShapeRender, Extents) {
  doc::Document d = document(ColorMode::Rgb, SampleType::U8, 20, 20);
  // The path box rounds every edge down: 10.5..20.5 becomes 10..20.
  doc::vector::ShapeLayer shape;
  shape.path = square(10.5, 10.5, 20.5, 20.5);
  const doc::Layer s("shape", doc::LayerContent{shape});
  EXPECT_EQ(extents::paint_bounds(s), (Rect{10, 10, 20, 20}));
  shape.path = square(10.2, 3, 10.7, 9);  // rounds to no width
  EXPECT_FALSE(extents::paint_bounds(doc::Layer("thin", doc::LayerContent{shape})));
  EXPECT_FALSE(
      extents::paint_bounds(doc::Layer("empty", doc::LayerContent{doc::vector::ShapeLayer{}})));
  EXPECT_FALSE(extents::paint_bounds(solid(d, d.bounds(), {1, 1, 1, 1})));
  // A frame's stroke reaches one pixel beyond its mask, cut to the canvas; a group that is not a
  // frame has none.
  const doc::Layer f = frame(d);
  EXPECT_EQ(extents::frame_stroke_bounds(f, d.bounds()).x0, 1);
  EXPECT_EQ(extents::frame_stroke_bounds(f, d.bounds()).y0, 1);
  EXPECT_GE(extents::frame_stroke_bounds(f, d.bounds()).x1, 19);
  EXPECT_EQ(extents::frame_stroke_bounds(f, Rect{0, 0, 8, 8}), (Rect{1, 1, 8, 8}));
  EXPECT_EQ(extents::frame_stroke_bounds(group({}), d.bounds()), Rect{});
  // The group's bounds take in its stroke.
  EXPECT_EQ(extents::layer_bounds(f, d.bounds()).x0, 0);
  doc::Layer empty_frame = frame(d);
  std::get<doc::Group>(empty_frame.content.value).children.clear();
  EXPECT_EQ(extents::layer_bounds(empty_frame, d.bounds()),
            extents::frame_stroke_bounds(empty_frame, d.bounds()));
}

TEST(ShapeRender, EffectMapsOfAnOutlineShapeNeedNoOutlinePlanes) {
  doc::Document d = document(ColorMode::Rgb, SampleType::U8, 24, 24);
  doc::vector::ShapeLayer filled;
  filled.path = square(6, 6, 16, 16);
  filled.fill = doc::Fill{color::Color::rgb(1, 0, 0)};
  filled.cache = vector::render_shape(filled, d.pixel_format(), d.bounds());
  doc::Layer layer("shape", doc::LayerContent{std::move(filled)});
  doc::effects::StrokeFx outside;
  outside.position = doc::effects::StrokePosition::Outside;
  outside.size = 2;
  layer.effects.items = {doc::effects::make_effect<doc::effects::EffectKind::Stroke>(outside)};
  ASSERT_TRUE(extents::effect_outline(layer));
  // With transparency shapes the effect shape is drawn from the outline; without, it is not.
  for (bool shapes : {true, false}) {
    layer.advanced.transparency_shapes = shapes;
    const Ctx ctx = Ctx::for_doc(d);
    auto maps = fx::effect_maps(layer, d.bounds(), ctx);
    ASSERT_TRUE(maps);
    EXPECT_EQ((*maps)->from_outline, shapes);
    EXPECT_EQ((*maps)->outline_outside.has_value(), !shapes);
  }
}

TEST(ShapeRender, ShapeExtents) {
  using doc::vector::StrokeAlign;
  doc::vector::ShapeLayer filled;
  filled.path = square(10.5, 10.5, 20.5, 20.5);
  filled.fill = doc::Fill{color::Color::rgb(1, 0, 0)};
  auto with_stroke = [&](bool fill, float width, float opacity, StrokeAlign align) {
    doc::vector::ShapeLayer s = filled;
    if (!fill) {
      s.fill.reset();
    }
    s.stroke = stroke(color::Color::rgb(0, 0, 1), width);
    s.stroke->opacity = opacity;
    s.stroke->align = align;
    return s;
  };
  struct Case {
    const char* name;
    doc::vector::ShapeLayer shape;
    std::optional<Rect> hard;
    bool outline;
  };
  const Rect box{10, 10, 21, 21};
  const std::vector<Case> cases{
      {"fill", filled, box, true},
      {"centre stroke", with_stroke(true, 2.5f, 1, StrokeAlign::Center), Rect{7, 7, 24, 24}, false},
      {"outside stroke", with_stroke(true, 3, 1, StrokeAlign::Outside), Rect{7, 7, 24, 24}, false},
      {"inside stroke", with_stroke(true, 3, 1, StrokeAlign::Inside), Rect{7, 7, 24, 24}, true},
      {"invisible stroke", with_stroke(true, 3, 0, StrokeAlign::Center), box, false},
      {"negative width", with_stroke(true, -2, 1, StrokeAlign::Center), box, true},
      {"stroke only", with_stroke(false, 1, 1, StrokeAlign::Center), Rect{9, 9, 22, 22}, false},
      {"nothing painted", with_stroke(false, 0, 1, StrokeAlign::Center), std::nullopt, false},
      {"no points", doc::vector::ShapeLayer{}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extents::hard_shape_bounds(c.shape), c.hard) << c.name;
    EXPECT_EQ(extents::shape_bounds(c.shape), c.hard) << c.name;
    const doc::Layer layer("shape", doc::LayerContent{c.shape});
    EXPECT_EQ(extents::effect_outline(layer) != nullptr, c.outline) << c.name;
    // Without a raster the layer covers what its vectors can paint.
    EXPECT_EQ(extents::layer_bounds(layer, Rect{0, 0, 16, 16}),
              c.hard ? c.hard->intersect(Rect{0, 0, 16, 16}) : Rect{})
        << c.name;
  }
  // Soft masks: an inverted path or a feather has no usable outline; below full density a filled
  // shape reaches everywhere; a feather of 2 reaches ceil(3 x 2) + 2 pixels beyond the path's
  // box grown by 2.
  doc::vector::ShapeLayer soft = filled;
  soft.density = 0.5f;
  EXPECT_EQ(extents::shape_bounds(soft), extents::UNBOUNDED);
  EXPECT_FALSE(extents::effect_outline(doc::Layer("soft", doc::LayerContent{soft})));
  soft.density = 1;
  soft.feather = 2;
  EXPECT_EQ(extents::shape_bounds(soft), (Rect{0, 0, 31, 31}));
  doc::vector::ShapeLayer inverted = filled;
  inverted.path.inverted = true;
  EXPECT_FALSE(extents::effect_outline(doc::Layer("inverted", doc::LayerContent{inverted})));
}

TEST(ShapeRender, SoftShapeFrameTrimsToPaintedPixels) {
  const color::PixelFormat u8{ColorMode::Rgb, SampleType::U8, true};
  doc::vector::ShapeLayer shape;
  shape.path = square(10.5, 10.5, 20.5, 20.5);
  shape.fill = doc::Fill{color::Color::rgb(1, 0, 0)};
  // The compiled bounds reach 22; the pixels painted end at 21.
  EXPECT_EQ(extents::soft_shape_frame(shape, u8, Rect{0, 0, 64, 64}), (Rect{10, 10, 21, 21}));
  // Inversion, density and feather are left out; the canvas cuts the frame.
  shape.path.inverted = true;
  shape.density = 0.25f;
  shape.feather = 3;
  EXPECT_EQ(extents::soft_shape_frame(shape, u8, Rect{0, 0, 15, 64}), (Rect{10, 10, 15, 21}));
  EXPECT_FALSE(extents::soft_shape_frame(shape, u8, Rect{30, 30, 64, 64}));
  // Probing an empty rectangle renders strips of 1, 2, 4, ... rows only.
  std::vector<Rect> probes;
  auto nothing = [&](const Rect& strip) {
    probes.push_back(strip);
    return raster::Surface(u8);
  };
  EXPECT_FALSE(extents::trim_to_painted(Rect{0, 0, 8, 100}, nothing));
  EXPECT_EQ(probes.size(), 7u);  // 1 + 2 + 4 + 8 + 16 + 32 + 37 rows
  EXPECT_EQ(probes.back(), (Rect{0, 63, 8, 100}));
}

TEST(ShapeRender, EffectShapeOfAUsableOutline) {
  doc::Document d = document(ColorMode::Rgb, SampleType::F32, 32, 32);
  doc::vector::ShapeLayer shape;
  shape.path = square(10.5, 10.5, 20.5, 20.5);
  shape.fill = doc::Fill{color::Color::rgb(1, 0, 0)};
  shape.cache = raster::Surface(d.pixel_format());
  const float a[] = {1, 1, 1, 0.4f};
  shape.cache->write_pixel(8, 15, a);
  d.layers.push_back(doc::Layer("shape", doc::LayerContent{shape}));
  const Ctx ctx = Ctx::for_doc(d);
  const Rect r{6, 15, 22, 16};
  const std::vector<float> v = extents::effect_shape(d.layers.back(), r, ctx);
  // x = 6..21: the raster alone left of the path, the half-covered edge at 10 and 20, 1 inside;
  // at 9 the coverage 0 adds nothing to the raster's 0 there, at 10 no raster is near.
  const std::vector<float> want{0, 0, 0.4f, 0, 0.5f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.5f, 0};
  ASSERT_EQ(v.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(v[i], want[i], 1e-6) << i + 6;
  }
  // Next to the raster the coverage only fills the room it leaves: 0.5 x (1 - 0.4) at x = 10
  // with the raster at 9.
  shape.cache->write_pixel(9, 15, a);
  d.layers.back() = doc::Layer("shape", doc::LayerContent{shape});
  const std::vector<float> near = extents::effect_shape(d.layers.back(), r, Ctx::for_doc(d));
  EXPECT_NEAR(near[4], 0.5f * 0.6f, 1e-6);
  EXPECT_NEAR(near[3], 0.4f, 1e-6);
}

}  // namespace
