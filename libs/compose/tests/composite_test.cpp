// Golden stacks in RGB: small documents whose composite is worked out by hand from the blend
// formulas: modes, opacity and fill opacity, masks, clipping, knockout, blend-if, isolated and
// pass-through groups, artboards and Dissolve.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "compose/render.hpp"
#include "compose/spans.hpp"
#include "fixtures.hpp"

namespace {

using namespace ostrel;
using namespace ostrel::compose;
using namespace ostrel::compose::testing;
using M = color::blend::BlendMode;

const Rect ALL{0, 0, 2, 1};
const Rect LEFT{0, 0, 1, 1};

doc::Document rgb() { return document(ColorMode::Rgb, SampleType::F32, 2, 1); }

struct Stack {
  const char* name;
  std::function<doc::Document()> make;
  Rgba left;   // pixel (0, 0)
  Rgba right;  // pixel (1, 0)
};

doc::Document two(std::vector<float> bottom, std::vector<float> top,
                  const std::function<void(doc::Layer&)>& edit) {
  doc::Document d = rgb();
  d.layers.push_back(solid(d, ALL, std::move(bottom)));
  d.layers.push_back(solid(d, ALL, std::move(top)));
  edit(d.layers.back());
  return d;
}

doc::Layer fill_layer(doc::Fill fill) {
  return doc::Layer("fill", doc::LayerContent{std::move(fill)});
}

// Black at 0 to white at 1, left to right across the frame.
doc::Fill black_to_white() {
  doc::FillGradient g;
  g.stops = {{0.0f, color::Color::rgb(0, 0, 0)}, {1.0f, color::Color::rgb(1, 1, 1)}};
  g.angle = 0;
  return {g};
}

const std::vector<Stack>& stacks() {
  static const std::vector<Stack> all = {
      {"solid fill layer at opacity 0.5 over white",
       [] {
         doc::Document d = rgb();
         d.layers.push_back(solid(d, ALL, {1, 1, 1, 1}));
         d.layers.push_back(fill_layer({color::Color::rgb(0, 0, 1)}));
         d.layers.back().opacity = 0.5f;
         return d;
       },
       {0.5f, 0.5f, 1, 1},
       {0.5f, 0.5f, 1, 1}},
      // The linear ramp starts at the frame's left edge, shifted by half a pixel: the pixel
      // centres 0.5 and 1.5 of a frame 2 wide sample t = 0 and t = 0.5.
      {"gradient fill layer multiplied over red",
       [] {
         doc::Document d = rgb();
         d.layers.push_back(solid(d, ALL, {1, 0, 0, 1}));
         d.layers.push_back(fill_layer(black_to_white()));
         d.layers.back().blend = M::Multiply;
         return d;
       },
       {0, 0, 0, 1},
       {0.5f, 0, 0, 1}},
      {"opaque layer over nothing, transparent pixel cleared",
       [] {
         doc::Document d = rgb();
         d.layers.push_back(solid(d, LEFT, {1, 0, 0, 1}));
         return d;
       },
       {1, 0, 0, 1},
       {0, 0, 0, 0}},
      {"black at opacity 0.5 over white",
       [] {
         return two({1, 1, 1, 1}, {0, 0, 0, 1}, [](doc::Layer& l) { l.opacity = 0.5f; });
       },
       {0.5f, 0.5f, 0.5f, 1},
       {0.5f, 0.5f, 0.5f, 1}},
      {"fill opacity 0.5 acts like opacity in Normal",
       [] {
         return two({1, 1, 1, 1}, {0, 0, 0, 1}, [](doc::Layer& l) { l.fill_opacity = 0.5f; });
       },
       {0.5f, 0.5f, 0.5f, 1},
       {0.5f, 0.5f, 0.5f, 1}},
      {"multiply",
       [] {
         return two({0.5f, 0.5f, 0.5f, 1}, {0.5f, 1, 0, 1},
                    [](doc::Layer& l) { l.blend = M::Multiply; });
       },
       {0.25f, 0.5f, 0, 1},
       {0.25f, 0.5f, 0, 1}},
      {"screen",
       [] {
         return two({0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1},
                    [](doc::Layer& l) { l.blend = M::Screen; });
       },
       {0.75f, 0.75f, 0.75f, 1},
       {0.75f, 0.75f, 0.75f, 1}},
      // 0.25 over 0.75: 2 x 0.25 x 0.75 = 0.375.
      {"overlay",
       [] {
         return two({0.25f, 0.25f, 0.25f, 1}, {0.75f, 0.75f, 0.75f, 1},
                    [](doc::Layer& l) { l.blend = M::Overlay; });
       },
       {0.375f, 0.375f, 0.375f, 1},
       {0.375f, 0.375f, 0.375f, 1}},
      // Multiply at 0.5 over a half-transparent backdrop: wb = 0.25, ao = 0.75,
      // (0.8 x 0.25 + 0.4 x 0.5 x 0.5 + 0.32 x 0.5 x 0.5) / 0.75.
      {"multiply half over half",
       [] {
         return two({0.8f, 0.8f, 0.8f, 0.5f}, {0.4f, 0.4f, 0.4f, 1}, [](doc::Layer& l) {
           l.blend = M::Multiply;
           l.opacity = 0.5f;
         });
       },
       {0.38f / 0.75f, 0.38f / 0.75f, 0.38f / 0.75f, 0.75f},
       {0.38f / 0.75f, 0.38f / 0.75f, 0.38f / 0.75f, 0.75f}},
      // A mask of 0.5 on the left pixel and 0 on the right.
      {"layer mask",
       [] {
         return two({1, 1, 1, 1}, {0, 0, 0, 1}, [](doc::Layer& l) { l.mask = mask(LEFT, 0.5f); });
       },
       {0.5f, 0.5f, 0.5f, 1},
       {1, 1, 1, 1}},
      {"disabled mask shows everything",
       [] {
         return two({1, 1, 1, 1}, {0, 0, 0, 1}, [](doc::Layer& l) {
           l.mask = mask(LEFT, 0.5f);
           l.mask->enabled = false;
         });
       },
       {0, 0, 0, 1},
       {0, 0, 0, 1}},
      // The base covers the left pixel only; the clipped blue shows only there.
      {"clipping group",
       [] {
         doc::Document d = rgb();
         d.layers.push_back(solid(d, LEFT, {1, 0, 0, 1}));
         d.layers.push_back(solid(d, ALL, {0, 0, 1, 1}));
         d.layers.back().clipped = true;
         return d;
       },
       {0, 0, 1, 1},
       {0, 0, 0, 0}},
      {"hidden base hides its clipped layers",
       [] {
         doc::Document d = rgb();
         d.layers.push_back(solid(d, ALL, {0, 1, 0, 1}));
         d.layers.push_back(solid(d, LEFT, {1, 0, 0, 1}));
         d.layers.back().visible = false;
         d.layers.push_back(solid(d, ALL, {0, 0, 1, 1}));
         d.layers.back().clipped = true;
         return d;
       },
       {0, 1, 0, 1},
       {0, 1, 0, 1}},
      {"clipped layer at the bottom is ordinary",
       [] {
         doc::Document d = rgb();
         d.layers.push_back(solid(d, LEFT, {1, 0, 0, 1}));
         d.layers.back().clipped = true;
         return d;
       },
       {1, 0, 0, 1},
       {0, 0, 0, 0}},
      // Clipped Multiply of 0.5 grey onto a half-transparent red base: the base keeps its alpha.
      {"clipped multiply keeps the base alpha",
       [] {
         doc::Document d = rgb();
         d.layers.push_back(solid(d, ALL, {1, 0, 0, 0.5f}));
         d.layers.push_back(solid(d, ALL, {0.5f, 0.5f, 0.5f, 1}));
         d.layers.back().clipped = true;
         d.layers.back().blend = M::Multiply;
         return d;
       },
       {0.5f, 0, 0, 0.5f},
       {0.5f, 0, 0, 0.5f}},
      // Deep knockout with fill 0 over a red layer reveals the white background layer.
      {"deep knockout to the background",
       [] {
         doc::Document d = rgb();
         d.layers.push_back(background(d, {1, 1, 1, 1}));
         d.layers.push_back(solid(d, ALL, {1, 0, 0, 1}));
         d.layers.push_back(solid(d, LEFT, {0, 0, 1, 1}));
         d.layers.back().fill_opacity = 0.0f;
         d.layers.back().advanced.knockout = doc::advanced::Knockout::Deep;
         return d;
       },
       {1, 1, 1, 1},
       {1, 0, 0, 1}},
      // The same at opacity 0.25: a quarter of the knockout remains, red comes back by 0.75.
      {"knockout weakened by opacity",
       [] {
         doc::Document d = rgb();
         d.layers.push_back(background(d, {1, 1, 1, 1}));
         d.layers.push_back(solid(d, ALL, {1, 0, 0, 1}));
         d.layers.push_back(solid(d, LEFT, {0, 0, 1, 1}));
         d.layers.back().fill_opacity = 0.0f;
         d.layers.back().opacity = 0.25f;
         d.layers.back().advanced.knockout = doc::advanced::Knockout::Deep;
         return d;
       },
       {1, 0.25f, 0.25f, 1},
       {1, 0, 0, 1}},
      // Without a background layer a deep knockout shows transparency.
      {"deep knockout to transparency",
       [] {
         doc::Document d = rgb();
         d.layers.push_back(solid(d, ALL, {1, 0, 0, 1}));
         d.layers.push_back(solid(d, LEFT, {0, 0, 1, 1}));
         d.layers.back().fill_opacity = 0.0f;
         d.layers.back().advanced.knockout = doc::advanced::Knockout::Deep;
         return d;
       },
       {0, 0, 0, 0},
       {1, 0, 0, 1}},
      // An underlying range that excludes black: over black the backdrop comes back.
      {"blend-if underlying range",
       [] {
         doc::Document d = rgb();
         d.layers.push_back(solid(d, LEFT, {0, 0, 0, 1}));
         d.layers.push_back(solid(d, ALL, {1, 0, 0, 1}));
         doc::blend_if::BlendRangePair pair{};
         pair[1].black = {1, 1};
         d.layers.back().blend_if.set(0, pair);
         return d;
       },
       {0, 0, 0, 1},
       {1, 0, 0, 1}},
      // This layer's range on red: red 255 lies above a white split of (200, 200).
      {"blend-if this layer's range",
       [] {
         doc::Document d = rgb();
         d.layers.push_back(solid(d, ALL, {0, 0, 1, 1}));
         d.layers.push_back(solid(d, LEFT, {1, 0, 0, 1}));
         doc::blend_if::BlendRangePair pair{};
         pair[0].white = {200, 200};
         d.layers.back().blend_if.set(1, pair);
         return d;
       },
       {0, 0, 1, 1},
       {0, 0, 1, 1}},
      {"isolated group at opacity 0.5",
       [] {
         doc::Document d = rgb();
         d.layers.push_back(solid(d, ALL, {1, 1, 1, 1}));
         std::vector<doc::Layer> kids;
         kids.push_back(solid(d, ALL, {0, 0, 0, 1}));
         d.layers.push_back(group(std::move(kids), M::Normal));
         d.layers.back().opacity = 0.5f;
         return d;
       },
       {0.5f, 0.5f, 0.5f, 1},
       {0.5f, 0.5f, 0.5f, 1}},
      // Pass-through at 0.5 over red holding Multiply grey: halfway between red and dark red.
      {"pass-through group at opacity 0.5",
       [] {
         doc::Document d = rgb();
         d.layers.push_back(solid(d, ALL, {1, 0, 0, 1}));
         std::vector<doc::Layer> kids;
         kids.push_back(solid(d, ALL, {0.5f, 0.5f, 0.5f, 1}));
         kids.back().blend = M::Multiply;
         d.layers.push_back(group(std::move(kids)));
         d.layers.back().opacity = 0.5f;
         return d;
       },
       {0.75f, 0, 0, 1},
       {0.75f, 0, 0, 1}},
      // With fill 0.99 the group is isolated: its Multiply child lands on transparency and shows
      // its own grey, which then covers red at 0.99.
      {"pass-through group with fill below 1 is isolated",
       [] {
         doc::Document d = rgb();
         d.layers.push_back(solid(d, ALL, {1, 0, 0, 1}));
         std::vector<doc::Layer> kids;
         kids.push_back(solid(d, ALL, {0.5f, 0.5f, 0.5f, 1}));
         kids.back().blend = M::Multiply;
         d.layers.push_back(group(std::move(kids)));
         d.layers.back().fill_opacity = 0.99f;
         return d;
       },
       {0.505f, 0.495f, 0.495f, 1},
       {0.505f, 0.495f, 0.495f, 1}},
      // An artboard covering the left pixel: white background there, nothing on the right.
      {"artboard",
       [] {
         doc::Document d = rgb();
         std::vector<doc::Layer> kids;
         kids.push_back(solid(d, ALL, {0, 0, 0, 0.5f}));
         doc::Layer board = group(std::move(kids));
         doc::comps::Artboard artboard;
         artboard.rect = LEFT;
         std::get<doc::Group>(board.content.value).artboard = artboard;
         d.layers.push_back(std::move(board));
         return d;
       },
       {0.5f, 0.5f, 0.5f, 1},
       {0, 0, 0, 0}},
      // Excluding the green channel: the layer may not change green.
      {"excluded channel",
       [] {
         return two({1, 1, 1, 1}, {0, 0, 0, 1}, [](doc::Layer& l) { l.excluded_channels = 2; });
       },
       {0, 1, 0, 1},
       {0, 1, 0, 1}},
  };
  return all;
}

TEST(Composite, GoldenStacks) {
  for (const Stack& s : stacks()) {
    SCOPED_TRACE(s.name);
    doc::Document d = s.make();
    Buffer b = render::render(d, d.bounds());
    ASSERT_EQ(b.pixels.size(), 2u);
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(b.pixels[0][c], s.left[c], 1e-5) << "left " << c;
      EXPECT_NEAR(b.pixels[1][c], s.right[c], 1e-5) << "right " << c;
    }
  }
}

doc::vector::Path rect_path(double x0, double y0, double x1, double y1) {
  const std::array<double, 2> pts[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return doc::vector::Path{{doc::vector::Subpath::polygon(pts)}};
}

TEST(Composite, VectorMasks) {
  struct Case {
    const char* name;
    float density;
    bool enabled;
    Rgba left, right;
  };
  // Black over white with a vector mask covering the left pixel.
  const Case cases[] = {{"full density", 1.0f, true, {0, 0, 0, 1}, {1, 1, 1, 1}},
                        {"half density", 0.5f, true, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}},
                        {"disabled", 1.0f, false, {0, 0, 0, 1}, {0, 0, 0, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document d = two({1, 1, 1, 1}, {0, 0, 0, 1}, [&](doc::Layer& l) {
      l.vector_mask = doc::vector::VectorMask{rect_path(0, 0, 1, 1)};
      l.vector_mask->density = c.density;
      l.vector_mask->enabled = c.enabled;
    });
    Buffer b = render::render(d, d.bounds());
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(b.pixels[0][k], c.left[k], 1e-6);
      EXPECT_NEAR(b.pixels[1][k], c.right[k], 1e-6);
    }
  }
}

TEST(Composite, EightBitBackdropRoundedAfterAdjustmentLayers) {
  doc::Document d = document(ColorMode::Rgb, SampleType::U8, 2, 1);
  d.layers.push_back(solid(d, ALL, {1, 1, 1, 1}));
  d.layers.push_back(solid(d, ALL, {0, 0, 0, 0.3f}));
  d.layers.back().opacity = 0.37f;
  d.layers.push_back(
      doc::Layer("levels", doc::LayerContent{doc::adjust::Adjustment{doc::adjust::Levels{}}}));
  Buffer b = render::render(d, d.bounds());
  for (const Rgba& p : b.pixels) {
    for (float v : p) {
      EXPECT_NEAR(v * 255.0f, std::round(v * 255.0f), 1e-3);
    }
  }
  doc::Document f = d;
  f.depth = SampleType::F32;
  Buffer unrounded = render::render(f, f.bounds());
  EXPECT_GT(
      std::fabs(unrounded.pixels[0][0] * 255.0f - std::round(unrounded.pixels[0][0] * 255.0f)),
      1e-3);
}

doc::Layer invert_layer() {
  return doc::Layer("invert", doc::LayerContent{doc::adjust::Adjustment{doc::adjust::Invert{}}});
}

TEST(Composite, AdjustmentLayers) {
  struct Case {
    const char* name;
    std::function<void(doc::Layer&)> edit;
    Rgba left, right;
  };
  // Over (51, 102, 153) / 255 in an 8-bit document: Invert gives (204, 153, 102) / 255; at
  // opacity 0.5 the halfway point (127.5) rounds to 128 / 255; a mask hiding the right pixel
  // leaves it as it was.
  const float a = 51 / 255.0f, b = 102 / 255.0f, c = 153 / 255.0f, d = 204 / 255.0f;
  const float h = 128 / 255.0f;
  const Case cases[] = {
      {"invert", [](doc::Layer&) {}, {d, c, b, 1}, {d, c, b, 1}},
      {"invert at half opacity",
       [](doc::Layer& l) { l.opacity = 0.5f; },
       {h, h, h, 1},
       {h, h, h, 1}},
      {"invert masked",
       [](doc::Layer& l) { l.mask = mask(LEFT, 1.0f); },
       {d, c, b, 1},
       {a, b, c, 1}},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    doc::Document doc = document(ColorMode::Rgb, SampleType::U8, 2, 1);
    doc.layers.push_back(solid(doc, ALL, {a, b, c, 1}));
    doc.layers.push_back(invert_layer());
    cs.edit(doc.layers.back());
    render::Rendered r = render::render_reported(doc, doc.bounds());
    EXPECT_TRUE(r.dropped.empty());
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(r.buffer.pixels[0][k], cs.left[k], 1e-6) << k;
      EXPECT_NEAR(r.buffer.pixels[1][k], cs.right[k], 1e-6) << k;
    }
  }
}

TEST(Composite, DissolveAdjustmentChangesWholePixelsByPosition) {
  doc::Document d = document(ColorMode::Rgb, SampleType::U8, 30, 20);
  d.layers.push_back(solid(d, d.bounds(), {0, 0, 0, 1}));
  d.layers.push_back(invert_layer());
  d.layers.back().blend = M::Dissolve;
  d.layers.back().opacity = 0.5f;
  Buffer b = render::render(d, d.bounds());
  for (std::int32_t y = 0; y < 20; ++y) {
    for (std::int32_t x = 0; x < 30; ++x) {
      const bool in = composite::dissolve_noise(x, y) < 0.5f;
      EXPECT_EQ(b.row(y)[static_cast<std::size_t>(x)], (in ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1}));
    }
  }
}

TEST(Composite, DissolveFollowsPositions) {
  doc::Document d = document(ColorMode::Rgb, SampleType::U8, 40, 30);
  d.layers.push_back(solid(d, d.bounds(), {1, 0, 0, 1}));
  d.layers.push_back(solid(d, d.bounds(), {0, 0, 1, 1}));
  d.layers.back().blend = M::Dissolve;
  d.layers.back().opacity = 0.5f;
  Buffer b = render::render(d, Rect{3, 2, 40, 30});
  int dissolved = 0;
  for (std::int32_t y = 2; y < 30; ++y) {
    for (std::int32_t x = 3; x < 40; ++x) {
      const Rgba& p = b.row(y)[static_cast<std::size_t>(x - 3)];
      const bool in = composite::dissolve_noise(x, y) < 0.5f;
      dissolved += in ? 1 : 0;
      EXPECT_EQ(p, (in ? Rgba{0, 0, 1, 1} : Rgba{1, 0, 0, 1})) << x << "," << y;
    }
  }
  EXPECT_GT(dissolved, 400);
  EXPECT_LT(dissolved, 640);
}

TEST(Composite, LabDocumentsMixNormalInLab) {
  // Black at 0.5 over white in a Lab document: L* 50, which is sRGB grey 0.4663, not 0.5.
  doc::Document d = document(ColorMode::Lab, SampleType::F32, 1, 1);
  const float neutral = 128.0f / 255.0f;
  d.layers.push_back(solid(d, d.bounds(), {1, neutral, neutral, 1}));
  d.layers.push_back(solid(d, d.bounds(), {0, neutral, neutral, 1}));
  d.layers.back().opacity = 0.5f;
  Buffer b = render::render(d, d.bounds());
  EXPECT_NEAR(b.pixels[0][0], 0.4663f, 2e-3);
  EXPECT_NEAR(b.pixels[0][1], 0.4663f, 2e-3);
  EXPECT_EQ(b.pixels[0][3], 1.0f);
}

}  // namespace
