// Per-layer queries: blend-if snapping and grey levels, channel weights, emptiness, scratch
// buffers, fill frames, extents, advanced-blending activity, uniform areas and multichannel inks.
#include <gtest/gtest.h>

#include <array>

#include "compose/advanced.hpp"
#include "compose/blend_if.hpp"
#include "compose/content.hpp"
#include "compose/extents.hpp"
#include "compose/multichannel.hpp"
#include "compose/native_lab.hpp"
#include "compose/render.hpp"
#include "compose/uniform.hpp"
#include "fixtures.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::compose;
using namespace ostrel::compose::testing;
using M = color::blend::BlendMode;

TEST(BlendIf, SnapAndGrey) {
  EXPECT_EQ(blend_if::snap(128.0f / 255.0f), 128.0f);
  EXPECT_EQ(blend_if::snap(0.5f), 127.5f);
  EXPECT_EQ(blend_if::grey(255, 0, 0), 76.0f);
  EXPECT_EQ(blend_if::grey(128, 128, 128), 128.0f);
  EXPECT_FLOAT_EQ(blend_if::grey(127.5f, 0, 0), 38.25f);
  doc::Layer l = doc::Layer::raster("l", color::PixelFormat{ColorMode::Rgb, SampleType::U8, true});
  doc::blend_if::BlendRangePair pair{};
  pair[0].black = {10, 20};
  l.blend_if.set(0, pair);
  EXPECT_TRUE(blend_if::blend_if_active(l, ColorMode::Rgb));
  EXPECT_TRUE(blend_if::blend_if_active(l, ColorMode::Duotone));
  for (ColorMode m : {ColorMode::Cmyk, ColorMode::Lab, ColorMode::Multichannel, ColorMode::Indexed,
                      ColorMode::Bitmap}) {
    EXPECT_FALSE(blend_if::blend_if_active(l, m));
  }
}

TEST(Content, ChannelWeightsAndEmptiness) {
  doc::Layer l = doc::Layer::raster("l", color::PixelFormat{ColorMode::Rgb, SampleType::U8, true});
  l.excluded_channels = 2;
  EXPECT_FALSE(content::channel_weights(l, ColorMode::Grayscale));
  EXPECT_EQ(content::channel_weights(l, ColorMode::Rgb), (content::Weights{1, 0, 1}));
  l.excluded_channels = 1;
  EXPECT_EQ(content::channel_weights(l, ColorMode::Grayscale), (content::Weights{0, 0, 0}));
  EXPECT_FALSE(content::channel_weights(l, ColorMode::Cmyk));
  // No tiles and a transparent default: empty; an opaque default without alpha: not empty.
  EXPECT_TRUE(content::empty_in(l, Rect{0, 0, 10, 10}));
  doc::Layer opaque("bg", doc::LayerContent{raster::Surface(
                              color::PixelFormat{ColorMode::Rgb, SampleType::U8, false})});
  EXPECT_FALSE(content::empty_in(opaque, Rect{0, 0, 10, 10}));
  EXPECT_FALSE(content::empty_in(group({}), Rect{0, 0, 10, 10}));
}

TEST(Content, ScratchBuffers) {
  content::recycle_buffer(Buffer::transparent(Rect{0, 0, 256, 256}));
  Buffer a = content::scratch_buffer(Rect{0, 0, 256, 256});
  const Rgba* data = a.pixels.data();
  content::recycle_buffer(std::move(a));
  Buffer again = content::scratch_buffer(Rect{0, 0, 200, 200});
  EXPECT_EQ(again.pixels.data(), data);
  Buffer big = content::scratch_buffer(Rect{0, 0, 257, 256});
  EXPECT_NE(big.pixels.data(), data);
  EXPECT_EQ(big.pixels[0], (Rgba{0, 0, 0, 0}));
}

TEST(Content, FillFrame) {
  doc::Layer l = doc::Layer::raster("l", color::PixelFormat{ColorMode::Rgb, SampleType::U8, true});
  const Rect bounds{0, 0, 100, 100};
  EXPECT_EQ(content::fill_frame(l, bounds), bounds);
  l.mask = mask(Rect{10, 20, 30, 40}, 1.0f, 0.0f);  // hides what it does not paint
  EXPECT_EQ(content::fill_frame(l, bounds), (Rect{10, 20, 30, 40}));
  l.mask = mask(Rect{10, 20, 30, 40}, 0.0f, 1.0f);  // defaults to white
  EXPECT_EQ(content::fill_frame(l, bounds), bounds);
  const std::array<double, 2> pts[] = {{5.5, 5.5}, {50.2, 5.5}, {50.2, 60.7}, {5.5, 60.7}};
  l.vector_mask = doc::vector::VectorMask{doc::vector::Path{{doc::vector::Subpath::polygon(pts)}}};
  EXPECT_EQ(content::fill_frame(l, bounds), (Rect{5, 5, 51, 61}));
  l.vector_mask->path.inverted = true;
  EXPECT_EQ(content::fill_frame(l, bounds), bounds);
}

TEST(Extents, Bounds) {
  doc::Document d = document(ColorMode::Rgb, SampleType::U8, 100, 100);
  const Rect canvas = d.bounds();
  doc::Layer l = solid(d, Rect{10, 10, 20, 20}, {1, 0, 0, 1});
  EXPECT_EQ(extents::layer_bounds(l, canvas), (Rect{10, 10, 20, 20}));
  EXPECT_EQ(extents::composite_bounds(l, canvas), (Rect{10, 10, 20, 20}));
  EXPECT_TRUE(extents::transparent_outside(l));
  // An opaque default pixel: not transparent outside, so no composite bounds.
  const float white[] = {1, 1, 1, 1};
  doc::Layer opaque("o", doc::LayerContent{raster::Surface::with_default(d.pixel_format(), white)});
  EXPECT_FALSE(extents::composite_bounds(opaque, canvas));
  doc::Layer adj("a", doc::LayerContent{doc::adjust::Adjustment{doc::adjust::Invert{}}});
  EXPECT_EQ(extents::composite_bounds(adj, canvas), Rect{});
  EXPECT_FALSE(extents::change_bounds(adj, canvas));
  std::vector<doc::Layer> kids;
  kids.push_back(solid(d, Rect{10, 10, 20, 20}, {1, 0, 0, 1}));
  kids.push_back(adj);
  doc::Layer pass = group(std::move(kids));
  EXPECT_FALSE(extents::change_bounds(pass, canvas));
  // A clipped adjustment changes what its base shows.
  std::vector<doc::Layer> list;
  list.push_back(l);
  list.push_back(adj);
  list.back().clipped = true;
  EXPECT_EQ(extents::change_bounds_in(list, 1, std::nullopt, canvas), (Rect{10, 10, 20, 20}));
  // Transparency shapes off with a knockout: the whole canvas.
  l.advanced.transparency_shapes = false;
  l.advanced.knockout = doc::advanced::Knockout::Deep;
  EXPECT_EQ(extents::layer_bounds(l, canvas), canvas);
}

TEST(Advanced, Activity) {
  doc::Layer l = doc::Layer::raster("l", color::PixelFormat{ColorMode::Rgb, SampleType::U8, true});
  EXPECT_FALSE(advanced::advanced_active(l, {}));
  doc::effects::Shadow shadow;
  l.effects.items.push_back(
      doc::effects::make_effect<doc::effects::EffectKind::DropShadow>(shadow));
  EXPECT_FALSE(advanced::advanced_active(l, {}));
  l.advanced.knockout = doc::advanced::Knockout::Shallow;
  EXPECT_TRUE(advanced::advanced_active(l, {}));
  std::vector<doc::Layer> stack{l};
  EXPECT_TRUE(advanced::needs_floor(stack));
  stack[0].clipped = true;
  EXPECT_FALSE(advanced::needs_floor(stack));
}

TEST(Advanced, ShallowKnockoutInsideAGroupRevealsTheGroupsBackdrop) {
  // White background layer, red layer, then a group holding blue and a shallow knockout layer:
  // the knockout shows what lay below the group's first layer (red), not the background.
  doc::Document d = document(ColorMode::Rgb, SampleType::F32, 1, 1);
  d.layers.push_back(background(d, {1, 1, 1, 1}));
  d.layers.push_back(solid(d, d.bounds(), {1, 0, 0, 1}));
  std::vector<doc::Layer> kids;
  kids.push_back(solid(d, d.bounds(), {0, 0, 1, 1}));
  kids.push_back(solid(d, d.bounds(), {0, 1, 0, 1}));
  kids.back().fill_opacity = 0.0f;
  kids.back().advanced.knockout = doc::advanced::Knockout::Shallow;
  d.layers.push_back(group(std::move(kids)));
  EXPECT_EQ(render::flatten(d).pixels[0], (Rgba{1, 0, 0, 1}));
  // Deep, it reveals the background layer.
  std::get<doc::Group>(d.layers.back().content.value).children.back().advanced.knockout =
      doc::advanced::Knockout::Deep;
  EXPECT_EQ(render::flatten(d).pixels[0], (Rgba{1, 1, 1, 1}));
}

TEST(Uniform, WhatStopsUniformAreas) {
  doc::Document d = document(ColorMode::Rgb, SampleType::U8, 600, 300);
  d.layers.push_back(solid(d, Rect{0, 0, 256, 256}, {1, 0, 0, 1}));
  d.layers.back().mask = mask(Rect{0, 0, 1, 1}, 1.0f);
  d.layers.back().mask->enabled = false;  // still counted
  auto areas = uniform::UniformAreas::make(d);
  ASSERT_TRUE(areas);
  EXPECT_EQ(areas->surface_count(), 2u);
  // The tile of one colour gives one value; the mask's tile with one white pixel none.
  EXPECT_TRUE(areas->value_over(*d.layers[0].surface(), Rect{0, 0, 256, 256}));
  EXPECT_FALSE(areas->value_over(d.layers[0].mask->surface, Rect{0, 0, 256, 256}));
  // Two areas with equal values share their rendered colour.
  const Ctx ctx = Ctx::for_doc(d);
  EXPECT_EQ(areas->color(Rect{256, 0, 512, 256}, d, ctx),
            areas->color(Rect{300, 256, 556, 300}, d, ctx));
  doc::Document multi = d;
  multi.mode = ColorMode::Multichannel;
  EXPECT_FALSE(uniform::UniformAreas::make(multi));
  doc::Document masked = d;
  masked.layers.back().vector_mask = doc::vector::VectorMask{doc::vector::Path{}};
  EXPECT_FALSE(uniform::UniformAreas::make(masked));
  masked.layers.back().visible = false;
  EXPECT_TRUE(uniform::UniformAreas::make(masked));
}

TEST(Multichannel, Inks) {
  const color::PixelFormat grey{ColorMode::Grayscale, SampleType::F32, false};
  auto channel = [&](float v, std::optional<doc::SpotInk> spot) {
    const float px[] = {v};
    doc::AlphaChannel c("c", raster::Surface(grey));
    (void)c.surface.fill_rect(Rect{0, 0, 1, 1}, px);
    c.spot = spot;
    return c;
  };
  doc::Document d = document(ColorMode::Multichannel, SampleType::F32, 1, 1);
  EXPECT_EQ(multichannel::inks(d, d.bounds()).pixels[0], (Rgba{1, 1, 1, 1}));
  d.channels.push_back(channel(0.5f, std::nullopt));
  d.channels.push_back(channel(0.5f, std::nullopt));
  EXPECT_EQ(multichannel::inks(d, d.bounds()).pixels[0], (Rgba{0.25f, 0.25f, 0.25f, 1}));
  d.channels.clear();
  const doc::SpotInk red{color::Color::rgb(1, 0, 0), 0.0f};
  d.channels.push_back(channel(1.0f, red));
  EXPECT_EQ(multichannel::inks(d, d.bounds()).pixels[0], (Rgba{1, 0, 0, 1}));
  d.channels.back().spot->solidity = 1.0f;
  d.channels.back().spot->color = color::Color::rgb(0.2f, 0.4f, 0.6f);
  Rgba solid_ink = multichannel::inks(d, d.bounds()).pixels[0];
  EXPECT_NEAR(solid_ink[0], 0.2f, 1e-6);
  EXPECT_NEAR(solid_ink[2], 0.6f, 1e-6);
  // Documents of other modes start from transparency whatever their channels.
  d.mode = ColorMode::Rgb;
  EXPECT_EQ(multichannel::backdrop(d, d.bounds()).pixels[0], (Rgba{0, 0, 0, 0}));
}

TEST(NativeLab, Flatten) {
  const float n = 128.0f / 255.0f;
  doc::Document d = document(ColorMode::Lab, SampleType::F32, 2, 1);
  d.layers.push_back(solid(d, Rect{0, 0, 1, 1}, {0.8f, 0.2f, 0.9f, 0.5f}));
  const color::PixelFormat laba{ColorMode::Lab, SampleType::F32, true};
  auto s = native_lab::flatten_lab(d, d.bounds(), laba, false);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->pixel(0, 0), (std::vector<float>{0.8f, 0.2f, 0.9f, 0.5f}));
  EXPECT_EQ(s->pixel(1, 0), s->default_pixel());
  // Over white: alpha 0.5 halfway to (1, 128/255, 128/255), alpha 1.
  auto w = native_lab::flatten_lab(d, d.bounds(), laba, true);
  auto p = w->pixel(0, 0);
  EXPECT_NEAR(p[0], 0.9f, 1e-6);
  EXPECT_NEAR(p[1], 0.1f + 0.5f * n, 1e-6);
  EXPECT_EQ(p[3], 1.0f);
  EXPECT_EQ(w->pixel(1, 0), (std::vector<float>{1, n, n, 1}));
  EXPECT_FALSE(native_lab::render_lab(d, d.bounds(), 256));
}

TEST(NativeLab, InvertOnStoredValues) {
  // 8-bit Lab: (77, 153, 102) / 255 inverted to (178, 102, 153) / 255.
  doc::Document d = document(ColorMode::Lab, SampleType::U8, 1, 1);
  d.layers.push_back(solid(d, d.bounds(), {77 / 255.0f, 153 / 255.0f, 102 / 255.0f, 1}));
  d.layers.push_back(
      doc::Layer("invert", doc::LayerContent{doc::adjust::Adjustment{doc::adjust::Invert{}}}));
  const color::PixelFormat lab{ColorMode::Lab, SampleType::F32, false};
  auto s = native_lab::flatten_lab(d, d.bounds(), lab, false);
  ASSERT_TRUE(s);
  auto p = s->pixel(0, 0);
  EXPECT_NEAR(p[0], 178 / 255.0f, 1e-6);
  EXPECT_NEAR(p[1], 102 / 255.0f, 1e-6);
  EXPECT_NEAR(p[2], 153 / 255.0f, 1e-6);
  auto rgb = native_lab::render_lab(d, d.bounds(), 256);
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->pixels[0][3], 1.0f);
  // A Channel Mixer has no operation on stored Lab values: the stack is refused.
  d.layers.back() =
      doc::Layer("mixer", doc::LayerContent{doc::adjust::Adjustment{doc::adjust::ChannelMixer{}}});
  EXPECT_FALSE(native_lab::flatten_lab(d, d.bounds(), lab, false));
}

}  // namespace
