// The render entry points: empty and oversized regions, banded rendering agreeing with one-piece
// rendering whatever the band size, the band loop and its errors, surface output in several
// formats, single layers, and renders of different documents nested on the pool under load.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "base/parallel.hpp"
#include "compose/psblend.hpp"
#include "compose/render.hpp"
#include "fixtures.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::compose;
using namespace ostrel::compose::testing;
using M = color::blend::BlendMode;

// A document with a gradient-like layer, a Multiply layer with a mask and a clipped Screen layer.
doc::Document busy(ColorMode mode, std::uint32_t w, std::uint32_t h) {
  doc::Document d = document(mode, SampleType::U8, w, h);
  doc::Layer base = doc::Layer::raster("base", d.pixel_format());
  std::vector<float> px;
  const std::size_t ch = d.pixel_format().channels();
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      for (std::size_t c = 0; c + 1 < ch; ++c) {
        px.push_back(static_cast<float>((x * 7 + y * 3 + c * 50) % 256) / 255.0f);
      }
      px.push_back(static_cast<float>((x + y) % 5) / 4.0f);
    }
  }
  (void)base.surface_mut()->write_region(d.bounds(), px);
  d.layers.push_back(std::move(base));
  std::vector<float> grey(ch, 0.6f);
  grey.back() = 1.0f;
  d.layers.push_back(solid(d, Rect{5, 5, static_cast<std::int32_t>(w) - 7, 90}, grey));
  d.layers.back().blend = M::Multiply;
  d.layers.back().mask = mask(Rect{0, 0, 150, static_cast<std::int32_t>(h)}, 0.75f, 0.25f);
  std::vector<float> light(ch, 0.3f);
  light.back() = 0.8f;
  d.layers.push_back(solid(d, d.bounds(), light));
  d.layers.back().clipped = true;
  d.layers.back().blend = M::Screen;
  return d;
}

TEST(Render, EmptyAndOversizedRegions) {
  doc::Document d = busy(ColorMode::Rgb, 10, 10);
  Buffer empty = render::render(d, Rect{3, 3, 3, 9});
  EXPECT_EQ(empty.rect, (Rect{3, 3, 3, 9}));
  EXPECT_TRUE(empty.pixels.empty());
  Buffer huge = render::render(d, Rect{0, 0, 40000, 30000});
  EXPECT_EQ(huge.rect, Rect{});
  EXPECT_TRUE(huge.pixels.empty());
}

TEST(Render, BandsAndTilesAgreeWithOnePiece) {
  doc::Document d = busy(ColorMode::Rgb, 300, 257);
  const Ctx ctx = Ctx::for_doc(d);
  const Buffer whole = render::render_tiled_with(d, d.bounds(), 1000, ctx);
  for (std::int32_t band : {1, 7, 64, 256}) {
    EXPECT_EQ(render::render_tiled_with(d, d.bounds(), band, ctx), whole) << band;
  }
  // A 1000 x 256 region at band height 256 is one band of four tiles.
  doc::Document wide = busy(ColorMode::Rgb, 1000, 256);
  EXPECT_EQ(render::render(wide, wide.bounds()), render::render_tiled(wide, wide.bounds(), 2000));
  // A sub-rectangle matches the same pixels of the whole.
  Buffer part = render::render(d, Rect{17, 40, 290, 250});
  for (std::int32_t y = 40; y < 250; ++y) {
    for (std::int32_t x = 17; x < 290; ++x) {
      ASSERT_EQ(part.row(y)[static_cast<std::size_t>(x - 17)],
                whole.row(y)[static_cast<std::size_t>(x)]);
    }
  }
}

TEST(Render, BandLoopStopsAtTheFirstError) {
  doc::Document d = busy(ColorMode::Rgb, 20, 600);
  int bands = 0;
  auto result = render::render_bands<std::string>(
      d, d.bounds(), 256, [&](Buffer&& band) -> std::expected<void, std::string> {
        ++bands;
        EXPECT_EQ(band.rect.x1, 20);
        if (bands == 2) {
          return std::unexpected("disk full");
        }
        return {};
      });
  EXPECT_EQ(bands, 2);
  EXPECT_EQ(result, std::unexpected(std::string("disk full")));
  int all = 0;
  EXPECT_TRUE(render::render_bands<std::string>(d, d.bounds(), 256,
                                                [&](Buffer&&) -> std::expected<void, std::string> {
                                                  ++all;
                                                  return {};
                                                }));
  EXPECT_EQ(all, 3);
}

TEST(Render, SurfaceOutput) {
  doc::Document d = document(ColorMode::Rgb, SampleType::U8, 300, 2);
  d.layers.push_back(solid(d, Rect{0, 0, 1, 2}, {1, 0, 0, 0.5f}));
  // With alpha: transparent pixels are the default pixel, so their tiles are pruned.
  const color::PixelFormat rgba{ColorMode::Rgb, SampleType::U8, true};
  raster::Surface s = render::flatten_to_surface(d, rgba, std::nullopt);
  EXPECT_EQ(s.tile_count(), 1u);
  auto p = s.pixel(0, 1);
  EXPECT_NEAR(p[0], 1.0f, 1e-6);
  EXPECT_NEAR(p[3], 128 / 255.0f, 1e-6);
  // Over white without alpha: the red pixel becomes (1, 0.5, 0.5) and the rest white.
  const color::PixelFormat rgb{ColorMode::Rgb, SampleType::F32, false};
  raster::Surface w = render::flatten_to_surface(d, rgb, Rgb{1, 1, 1});
  EXPECT_NEAR(w.pixel(0, 0)[1], 1.0f - 128 / 255.0f, 1e-6);
  EXPECT_EQ(w.pixel(200, 1), (std::vector<float>{1, 1, 1}));
  // Into Lab: a grey of L* 50 is stored as (0.5, 128/255, 128/255).
  doc::Document g = document(ColorMode::Rgb, SampleType::F32, 1, 1);
  g.layers.push_back(solid(g, g.bounds(), {0.46633f, 0.46633f, 0.46633f, 1}));
  raster::Surface lab = render::flatten_to_surface(
      g, color::PixelFormat{ColorMode::Lab, SampleType::F32, false}, std::nullopt);
  auto l = lab.pixel(0, 0);
  EXPECT_NEAR(l[0], 0.5f, 1e-3);
  EXPECT_NEAR(l[1], 128 / 255.0f, 1e-3);
  EXPECT_NEAR(l[2], 128 / 255.0f, 1e-3);
}

TEST(Render, LayersAlone) {
  doc::Document d = document(ColorMode::Rgb, SampleType::F32, 4, 4);
  d.layers.push_back(solid(d, Rect{1, 1, 3, 3}, {0, 1, 0, 1}));
  d.layers.back().opacity = 0.5f;
  Buffer alone = render::render_layer(d.layers.back(), Rect{0, 0, 4, 4});
  EXPECT_EQ(alone.row(1)[1], (Rgba{0, 1, 0, 0.5f}));
  EXPECT_EQ(alone.row(0)[0], (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(render::render_layer_in(d, d.layers.back(), Rect{0, 0, 4, 4}), alone);
}

TEST(Render, VisibleLayersInPreOrder) {
  doc::Document d = document(ColorMode::Rgb, SampleType::U8, 1, 1);
  std::vector<doc::Layer> inner;
  inner.push_back(solid(d, d.bounds(), {1, 0, 0, 1}));
  inner.push_back(solid(d, d.bounds(), {0, 1, 0, 1}));
  inner.back().visible = false;
  d.layers.push_back(group(std::move(inner)));
  std::vector<doc::Layer> hidden;
  hidden.push_back(solid(d, d.bounds(), {0, 0, 1, 1}));
  d.layers.push_back(group(std::move(hidden)));
  d.layers.back().visible = false;
  auto v = render::visible_layers(d.layers);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], &d.layers[0]);
  EXPECT_EQ(v[1], &(*d.layers[0].children())[0]);
}

TEST(Render, NestedRendersUnderLoadKeepTheirOwnFlags) {
  // A Lab document mixes Normal in Lab and an RGB one does not; renders of both, started from
  // pool tasks that themselves wait for the banded renders, must each give their own result.
  doc::Document lab = busy(ColorMode::Lab, 320, 300);
  doc::Document rgb = busy(ColorMode::Rgb, 320, 300);
  const Buffer lab_once = render::flatten(lab);
  const Buffer rgb_once = render::flatten(rgb);
  std::atomic<int> mismatches{0};
  base::parallel_for(48, [&](std::size_t i) {
    const bool use_lab = i % 2 == 0;
    // The calling task's own flags are the opposite of the document's; the render sets its own.
    Buffer b =
        psblend::with_lab_mix(!use_lab, [&] { return render::flatten(use_lab ? lab : rgb); });
    if (b != (use_lab ? lab_once : rgb_once)) {
      ++mismatches;
    }
  });
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
