// Fill layers: solid colours, gradients laid out in the fill frame, patterns placed at the frame's
// corner, the stored fill raster, fills of a CMYK document made in inks, fills rendered outside a
// render, the fill's part of a layer's effect-map identity, and the frame of a gradient stroke.
#include <gtest/gtest.h>

#include <vector>

#include "compose/content.hpp"
#include "compose/ctx.hpp"
#include "compose/effects/fx_identity.hpp"
#include "compose/fill_content.hpp"
#include "compose/render.hpp"
#include "fixtures.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::compose;
using namespace ostrel::compose::testing;

const Rgba R{1, 0, 0, 1};
const Rgba G{0, 1, 0, 1};
const Rgba B{0, 0, 1, 1};
const Rgba CLEAR{0, 0, 0, 0};

doc::Layer fill_layer(doc::Fill fill) {
  return doc::Layer("fill", doc::LayerContent{std::move(fill)});
}

doc::pattern::Pattern red_blue() {
  raster::Surface s(color::PixelFormat{ColorMode::Rgb, SampleType::F32, true});
  (void)s.fill_rect(Rect{0, 0, 1, 1}, std::vector<float>{1, 0, 0, 1});
  (void)s.fill_rect(Rect{1, 0, 2, 1}, std::vector<float>{0, 0, 1, 1});
  return doc::pattern::Pattern::create("red blue", std::move(s), 2, 1);
}

// Black at 0 to white at 1, left to right across the frame.
doc::Fill black_to_white(bool align = true) {
  doc::FillGradient g;
  g.stops = {{0.0f, color::Color::rgb(0, 0, 0)}, {1.0f, color::Color::rgb(1, 1, 1)}};
  g.angle = 0;
  g.align = align;
  return {g};
}

doc::Fill pattern_fill(std::string name) {
  doc::FillPattern p;
  p.name = std::move(name);
  return {p};
}

void expect_pixels(std::span<const Rgba> got, std::span<const Rgba> want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(got[i][k], want[i][k], 1e-5) << what << " pixel " << i << " channel " << k;
    }
  }
}

TEST(FillContent, GoldenRows) {
  struct Case {
    const char* what;
    doc::Fill fill;
    std::optional<Rect> mask;  // the layer mask shows only this area
    std::vector<Rgba> want;
  };
  const Rgba grey_0{0, 0, 0, 1};
  const Rgba grey_1{0.25f, 0.25f, 0.25f, 1};
  const Rgba grey_2{0.5f, 0.5f, 0.5f, 1};
  const Rgba grey_3{0.75f, 0.75f, 0.75f, 1};
  // A linear ramp starts half a pixel early: the centres of a frame 4 wide sample t = 0, 0.25,
  // 0.5 and 0.75, those of a frame 2 wide t = 0 and 0.5.
  const Case cases[] = {
      {"solid", {color::Color::rgb(1, 0, 0)}, std::nullopt, {R, R, R, R}},
      {"solid under a mask", {color::Color::rgb(1, 0, 0)}, Rect{1, 0, 3, 1}, {CLEAR, R, R, CLEAR}},
      {"gradient over the canvas",
       black_to_white(),
       std::nullopt,
       {grey_0, grey_1, grey_2, grey_3}},
      {"gradient in the masked frame",
       black_to_white(),
       Rect{2, 0, 4, 1},
       {CLEAR, CLEAR, grey_0, grey_2}},
      {"gradient not aligned keeps the canvas frame",
       black_to_white(false),
       Rect{2, 0, 4, 1},
       {CLEAR, CLEAR, grey_2, grey_3}},
      {"pattern from the frame corner", pattern_fill("red blue"), std::nullopt, {R, B, R, B}},
      {"pattern shifted with the masked frame",
       pattern_fill("red blue"),
       Rect{1, 0, 4, 1},
       {CLEAR, R, B, R}},
      {"pattern not in the document",
       pattern_fill("elsewhere"),
       std::nullopt,
       {CLEAR, CLEAR, CLEAR, CLEAR}},
  };
  for (const Case& c : cases) {
    doc::Document d = document(ColorMode::Rgb, SampleType::F32, 4, 1);
    d.patterns.push_back(red_blue());
    d.layers.push_back(fill_layer(c.fill));
    if (c.mask) {
      d.layers.back().mask = mask(*c.mask, 1.0f);
    }
    const render::Rendered r = render::render_reported(d, d.bounds());
    EXPECT_TRUE(r.dropped.empty()) << c.what;
    expect_pixels(r.buffer.pixels, c.want, c.what);
  }
}

TEST(FillContent, StoredRasterWhileTheFillIsUnchanged) {
  doc::Document d = document(ColorMode::Rgb, SampleType::F32, 2, 1);
  const doc::Fill red{color::Color::rgb(1, 0, 0)};
  doc::Layer layer = fill_layer(red);
  raster::Surface green(color::PixelFormat{ColorMode::Rgb, SampleType::F32, true});
  (void)green.fill_rect(d.bounds(), std::vector<float>{0, 1, 0, 1});
  layer.fill_cache = doc::FillCache{red, std::move(green)};
  const Ctx ctx = Ctx::for_doc(d);
  struct Step {
    const char* what;
    doc::Fill fill;
    Rgba want;
  };
  const Step steps[] = {
      {"stored raster of this fill", red, G},
      {"fill changed: rendered afresh", {color::Color::rgb(0, 0, 1)}, B},
      {"equal again: stored raster", red, G},
  };
  for (const Step& s : steps) {
    layer.content.value = s.fill;
    auto b = content::render_content(layer, d.bounds(), ctx);
    ASSERT_TRUE(b) << s.what;
    expect_pixels(b->pixels, std::vector<Rgba>{s.want, s.want}, s.what);
  }
}

TEST(FillContent, CmykFillsAreMadeInInks) {
  // Inks read back as colour the same way whether a pixel layer or a fill holds them.
  doc::Document d = document(ColorMode::Cmyk, SampleType::F32, 4, 2);
  const Ctx ctx = Ctx::for_doc(d);
  const color::Color inks{ColorMode::Cmyk, {0.1f, 0.6f, 0.3f, 0.2f}, 1.0f};
  const doc::Layer pixels = solid(d, d.bounds(), {0.1f, 0.6f, 0.3f, 0.2f, 1});
  auto want = content::render_content(pixels, d.bounds(), ctx);
  auto got = content::render_content(fill_layer({inks}), d.bounds(), ctx);
  ASSERT_TRUE(want && got);
  expect_pixels(got->pixels, want->pixels, "solid");

  // A gradient from no ink to full cyan samples t = 0, 0.25, 0.5, 0.75 along each row.
  doc::FillGradient g;
  g.stops = {{0.0f, color::Color{ColorMode::Cmyk, {0, 0, 0, 0}, 1}},
             {1.0f, color::Color{ColorMode::Cmyk, {1, 0, 0, 0}, 1}}};
  g.angle = 0;
  doc::Layer ramp = doc::Layer::raster("ramp", d.pixel_format());
  for (int x = 0; x < 4; ++x) {
    (void)ramp.surface_mut()->fill_rect(Rect{x, 0, x + 1, 2},
                                        std::vector<float>{0.25f * x, 0, 0, 0, 1});
  }
  want = content::render_content(ramp, d.bounds(), ctx);
  got = content::render_content(fill_layer({g}), d.bounds(), ctx);
  ASSERT_TRUE(want && got);
  expect_pixels(got->pixels, want->pixels, "gradient");
}

TEST(FillContent, FillFrame) {
  const Rect bounds{0, 0, 10, 10};
  const std::array<double, 2> pts[] = {{0.5, 0.5}, {2.2, 0.5}, {2.2, 3.7}, {0.5, 3.7}};
  const doc::vector::VectorMask box{doc::vector::Path{{doc::vector::Subpath::polygon(pts)}}};
  struct Case {
    const char* what;
    doc::Fill fill;
    float outside;  // the layer mask's value away from (1, 1)-(3, 3), where it holds 1
    bool vector_mask;
    bool inverted;
    Rect want;
  };
  const Case cases[] = {
      {"solid, mask hides the rest", {color::Color::rgb(1, 0, 0)}, 0, false, false, {1, 1, 3, 3}},
      {"aligned gradient", black_to_white(), 0, false, false, {1, 1, 3, 3}},
      {"gradient not aligned", black_to_white(false), 0, true, false, bounds},
      {"mask defaulting to white", {color::Color::rgb(1, 0, 0)}, 1, false, false, bounds},
      {"white mask, vector mask narrows", pattern_fill("p"), 1, true, false, {0, 0, 3, 4}},
      {"inverted vector mask", pattern_fill("p"), 1, true, true, bounds},
  };
  for (const Case& c : cases) {
    doc::Layer l = fill_layer(c.fill);
    l.mask = mask(Rect{1, 1, 3, 3}, 1.0f, c.outside);
    if (c.vector_mask) {
      l.vector_mask = box;
      l.vector_mask->path.inverted = c.inverted;
    }
    EXPECT_EQ(content::fill_frame(l, bounds), c.want) << c.what;
  }
}

TEST(FillContent, OutsideARender) {
  // The frame is the masked area, so the pattern starts at x = 1 and wraps to its blue column at
  // x = 0; the mask itself is not applied.
  const std::vector<doc::pattern::Pattern> patterns{red_blue()};
  doc::Layer l = fill_layer(pattern_fill("red blue"));
  l.mask = mask(Rect{1, 0, 4, 1}, 1.0f);
  auto b = content::render_fill_content(l, std::get<doc::Fill>(l.content.value), Rect{0, 0, 4, 1},
                                        patterns);
  ASSERT_TRUE(b);
  expect_pixels(b->pixels, std::vector<Rgba>{B, R, B, R}, "pattern");
}

TEST(FillContent, EffectIdentityFollowsTheFill) {
  doc::Layer l = fill_layer({color::Color::rgb(1, 0, 0)});
  const std::uint64_t red = fx_cache::layer_identity(l, nullptr);
  l.content.value = doc::Fill{color::Color::rgb(0, 0, 1)};
  EXPECT_NE(fx_cache::layer_identity(l, nullptr), red);
  l.content.value = doc::Fill{color::Color::rgb(1, 0, 0)};
  EXPECT_EQ(fx_cache::layer_identity(l, nullptr), red);
  // A stored raster enters the identity only while it belongs to the current fill.
  raster::Surface s(color::PixelFormat{ColorMode::Rgb, SampleType::F32, true});
  (void)s.fill_rect(Rect{0, 0, 1, 1}, std::vector<float>{1, 0, 0, 1});
  l.fill_cache = doc::FillCache{doc::Fill{color::Color::rgb(0, 1, 0)}, s};
  EXPECT_EQ(fx_cache::layer_identity(l, nullptr), red);
  l.fill_cache->fill = doc::Fill{color::Color::rgb(1, 0, 0)};
  EXPECT_NE(fx_cache::layer_identity(l, nullptr), red);
}

TEST(ContentQueries, GradientStrokeFrame) {
  namespace de = doc::effects;
  doc::Document d = document(ColorMode::Rgb, SampleType::F32, 10, 10);
  d.layers.push_back(solid(d, Rect{2, 3, 6, 7}, {1, 0, 0, 1}));
  de::StrokeFx stroke;
  stroke.position = de::StrokePosition::Outside;
  stroke.size = 3;
  stroke.paint = de::Gradient{};
  doc::Layer& l = d.layers.back();
  l.effects.items = {de::make_effect<de::EffectKind::Stroke>(stroke)};
  // The layer's pixels grown by the outer width less one pixel.
  EXPECT_EQ(content::stroke_frame(d, l, stroke), (Rect{0, 1, 8, 9}));
  de::StrokeFx coloured = stroke;
  coloured.paint = color::Color::rgb(0, 1, 0);
  EXPECT_FALSE(content::stroke_frame(d, l, coloured));
  l.effects.enabled = false;
  EXPECT_FALSE(content::stroke_frame(d, l, stroke));
}

}  // namespace
