// Shadow and glow maps and the map set of a layer's effects, on small hand-made shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "compose/effects/maps.hpp"

namespace {

using namespace ostrel::compose::effects;
namespace de = ostrel::doc::effects;
using ostrel::geom::Rect;
namespace doc = ostrel::doc;

float noise_zero(std::int32_t, std::int32_t) { return 0.0f; }
float noise_one(std::int32_t, std::int32_t) { return 1.0f; }
// 1 at odd document columns: shows that the noise sees document, not map, positions.
float noise_odd(std::int32_t x, std::int32_t) { return (x & 1) != 0 ? 1.0f : 0.0f; }

void expect_values(const Map& m, const std::vector<float>& want, const char* what) {
  ASSERT_EQ(m.values.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(m.values[i], want[i], 1e-5f) << what << " at " << i;
  }
}

TEST(ShadowMap, ShiftSpreadContourNoiseAndInner) {
  Map row = Map::from_values({0.0f, 1.0f, 0.5f, 0.0f}, 4, 1);
  de::Shadow plain;
  auto same = paint::shadow_map(row, plain, 120, false, 0, 0, nullptr);
  ASSERT_TRUE(same);
  expect_values(*same, {0, 1, 0.5f, 0}, "size 0 reproduces the shape");
  auto inner = paint::shadow_map(row, plain, 120, true, 0, 0, nullptr);
  ASSERT_TRUE(inner);
  expect_values(*inner, {0, 0, 0.25f, 0}, "inner: (1 - shape) x shape");

  de::Shadow right = plain;
  right.angle = 180;  // light from the left: the shadow falls to the right
  right.distance = 1;
  auto moved = paint::shadow_map(row, right, 0, false, 0, 0, nullptr);
  ASSERT_TRUE(moved);
  expect_values(*moved, {0, 0, 1, 0.5f}, "moved one pixel right");
  right.use_global_light = true;  // global angle 0: light from the right
  auto left = paint::shadow_map(row, right, 0, false, 0, 0, nullptr);
  ASSERT_TRUE(left);
  expect_values(*left, {1, 0.5f, 0, 0}, "moved by the global light");

  de::Shadow rough = plain;
  rough.noise = 0.5f;
  struct Case {
    PositionNoise noise;
    std::int32_t x0;
    std::vector<float> want;
  };
  const Case cases[] = {
      {noise_one, 0, {0, 1, 0.75f, 0}},
      {noise_zero, 0, {0, 0.5f, 0.25f, 0}},
      {noise_odd, 0, {0, 1, 0.25f, 0}},
      {noise_odd, 1, {0, 0.5f, 0.75f, 0}},
  };
  for (const Case& c : cases) {
    auto m = paint::shadow_map(row, rough, 0, false, c.x0, 7, c.noise);
    ASSERT_TRUE(m);
    expect_values(*m, c.want, "noise");
  }

  de::Shadow contoured = plain;
  contoured.contour = de::CustomContour{"down", {{0, 1}, {1, 0}}, {}};
  auto flipped = paint::shadow_map(row, contoured, 0, false, 0, 0, nullptr);
  ASSERT_TRUE(flipped);
  expect_values(*flipped, {1, 0, 0.5f, 1}, "contour");
}

TEST(ShadowMap, FullSpreadIsAHardDilation) {
  std::vector<float> v(11, 0.0f);
  v[5] = 1.0f;
  Map dot = Map::from_values(v, 11, 1);
  de::Shadow s;
  s.size = 3;
  s.spread = 1;
  auto m = paint::shadow_map(dot, s, 0, false, 0, 0, nullptr);
  ASSERT_TRUE(m);
  for (std::size_t x = 3; x <= 7; ++x) {
    EXPECT_EQ(m->values[x], 1.0f) << x;
  }
  EXPECT_EQ(m->values[0], 0.0f);
  EXPECT_EQ(m->values[10], 0.0f);
}

TEST(GlowMap, PreciseSoftInnerAndRange) {
  // Left half covered, right half empty.
  Map half = Map::from_values({1, 1, 1, 1, 0, 0, 0, 0}, 8, 1);
  de::Glow precise;
  precise.technique = de::GlowTechnique::Precise;
  precise.size = 4;
  precise.range = 1;
  auto edge = paint::glow_map(half, precise, false, 0, 0, nullptr);
  ASSERT_TRUE(edge);
  // w = size + 1 = 5; the first pixel outside lies 1 from the edge: 0.5 (1 - 1/5).
  expect_values(*edge, {1, 1, 1, 1, 0.4f, 0.3f, 0.2f, 0.1f}, "precise, spread 0");
  precise.spread = 0.5f;  // s = 2, w = 3
  auto spread = paint::glow_map(half, precise, false, 0, 0, nullptr);
  ASSERT_TRUE(spread);
  expect_values(*spread, {1, 1, 1, 1, 1, 1, 0.5f * (2.0f / 3.0f), 0.5f * (1.0f / 3.0f)},
                "precise, spread 0.5");
  precise.spread = 0;
  precise.range = 0.5f;  // the linear contour saturates at half the input
  auto ranged = paint::glow_map(half, precise, false, 0, 0, nullptr);
  ASSERT_TRUE(ranged);
  expect_values(*ranged, {1, 1, 1, 1, 0.8f, 0.6f, 0.4f, 0.2f}, "range 0.5");

  Map soft_edge = Map::from_values({1, 0.5f, 0}, 3, 1);
  de::Glow inner;
  inner.range = 1;
  auto from_edge = paint::glow_map(soft_edge, inner, true, 0, 0, nullptr);
  ASSERT_TRUE(from_edge);
  expect_values(*from_edge, {0, 0.25f, 0}, "inner, size 0: (1 - shape) x shape");
  inner.source = de::GlowSource::Center;
  auto from_centre = paint::glow_map(soft_edge, inner, true, 0, 0, nullptr);
  ASSERT_TRUE(from_centre);
  expect_values(*from_centre, {1, 0.25f, 0}, "inner from the centre: shape x shape");
}

TEST(GlowMap, SofterOuterGlowHasAFaintTail) {
  std::vector<float> v(40, 0.0f);
  std::fill(v.begin(), v.begin() + 10, 1.0f);
  de::Glow soft;
  soft.size = 10;
  soft.range = 1;
  auto m = paint::glow_map(Map::from_values(v, 40, 1), soft, false, 0, 0, nullptr);
  ASSERT_TRUE(m);
  // The blur of a one-row map fades quickly; beyond it the tail (amplitude 0.005, width 1)
  // peaks near `size` pixels from the edge and is gone two tail widths further.
  float peak = 0;
  for (std::size_t x = 17; x < 22; ++x) {
    peak = std::max(peak, m->values[x]);
  }
  EXPECT_GT(peak, 0.004f);
  EXPECT_LE(peak, 0.0051f);
  EXPECT_EQ(m->values[35], 0.0f);
}

de::Effect stroke(de::StrokePosition position, float size, bool gradient) {
  de::StrokeFx s;
  s.position = position;
  s.size = size;
  if (gradient) {
    s.paint = de::Gradient{};
  }
  return de::make_effect<de::EffectKind::Stroke>(s);
}

TEST(EffectMaps, ListsPlanesStagesAndFrames) {
  // A 3 x 2 block inside an 8 x 6 region at (100, 50).
  std::vector<float> v(48, 0.0f);
  for (std::size_t y = 2; y < 4; ++y) {
    for (std::size_t x = 3; x < 6; ++x) {
      v[y * 8 + x] = 1.0f;
    }
  }
  Map shape = Map::from_values(v, 8, 6);
  Rect region{100, 50, 108, 56};

  de::Glow off;
  off.common.enabled = false;
  de::Bevel outer;
  outer.style = de::BevelStyle::OuterBevel;
  outer.size = 2;
  doc::Effects fx;
  fx.items = {de::make_effect<de::EffectKind::DropShadow>(de::Shadow{}),
              de::make_effect<de::EffectKind::InnerGlow>(off),
              stroke(de::StrokePosition::Outside, 3, true),
              stroke(de::StrokePosition::Center, 6, true),  // same outer width: one frame
              de::make_effect<de::EffectKind::BevelEmboss>(outer),
              de::make_effect<de::EffectKind::ColorOverlay>(de::ColorOverlay{})};
  composite::MapSources sources;
  auto maps = composite::build_maps_prepared(fx, shape, region, sources);
  ASSERT_TRUE(maps);
  ASSERT_EQ(maps->maps.size(), 5u);
  std::vector<std::size_t> counts;
  for (const auto& list : maps->maps) {
    counts.push_back(list.size());
  }
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 0, 0, 2, 0}));
  EXPECT_EQ(maps->bevel_paint[3], bevel::BevelPaint::Outside);
  EXPECT_EQ(maps->bevel_paint[0], bevel::BevelPaint::Inside);
  EXPECT_TRUE(maps->inside && maps->outside);
  EXPECT_FALSE(maps->outside_exact || maps->outline_outside || maps->outline_outside_exact);
  ASSERT_EQ(maps->stroke_frames.size(), 1u);
  EXPECT_EQ(maps->stroke_frames[0].frame, (Rect{101, 50, 108, 56}));
  EXPECT_EQ(maps->frame, region);
  EXPECT_TRUE(maps->skipped.empty());

  // Handing the shape over builds the same set without copying it; the shape is left empty.
  Map handed = shape;
  auto taken = composite::build_maps_prepared(fx, std::move(handed), region, sources);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->shape, maps->shape);
  EXPECT_EQ(taken->shape, shape.values);
  ASSERT_EQ(taken->maps.size(), maps->maps.size());
  EXPECT_EQ(taken->maps[3][0].values, maps->maps[3][0].values);
  EXPECT_EQ(taken->inside, maps->inside);
  EXPECT_EQ(taken->outside, maps->outside);
  EXPECT_TRUE(handed.values.empty());
}

TEST(EffectMaps, StrokePlanesFollowTheOuterWidths) {
  Map shape = Map::from_values({0, 1, 1, 0}, 4, 1);
  Rect region{0, 0, 4, 1};
  struct Case {
    std::vector<de::Effect> items;
    bool shape_layer;
    bool outside, exact, outline, outline_exact;
  };
  const Case cases[] = {
      {{stroke(de::StrokePosition::Inside, 5, false)}, false, false, false, false, false},
      {{stroke(de::StrokePosition::Outside, 20, false)}, false, false, true, false, false},
      {{stroke(de::StrokePosition::Outside, 20, false),
        stroke(de::StrokePosition::Outside, 2, false)},
       false,
       true,
       true,
       false,
       false},
      {{stroke(de::StrokePosition::Outside, 2, false)}, true, true, false, true, false},
  };
  for (const Case& c : cases) {
    doc::Effects fx;
    fx.items = c.items;
    composite::MapSources sources;
    sources.shape_layer = c.shape_layer;
    auto maps = composite::build_maps_prepared(fx, shape, region, sources);
    ASSERT_TRUE(maps);
    EXPECT_TRUE(maps->inside.has_value());
    EXPECT_EQ(maps->outside.has_value(), c.outside);
    EXPECT_EQ(maps->outside_exact.has_value(), c.exact);
    EXPECT_EQ(maps->outline_outside.has_value(), c.outline);
    EXPECT_EQ(maps->outline_outside_exact.has_value(), c.outline_exact);
    EXPECT_TRUE(maps->stroke_frames.empty());
  }
}

}  // namespace

namespace ostrel_summary_tests {

using namespace ostrel::compose::effects;
using ostrel::geom::Rect;

std::vector<std::uint32_t> bits_of(const std::vector<float>& v) {
  std::vector<std::uint32_t> out(v.size());
  std::memcpy(out.data(), v.data(), v.size() * sizeof(float));
  return out;
}

// A 130 x 20 map at (10, 5): three block columns (the last 2 wide) and two block rows (the last 4
// high). Cropping it with and without its summary must give the same bits, for crops inside the
// map, over its edge and wholly outside it.
TEST(MapSummary, CropsExactlyAsTheFullMap) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, float>> set;  // (index, value) over zeros
    std::vector<std::uint8_t> flags;                 // the expected summary
  };
  const float NaN = std::nanf("");
  const std::vector<Case> cases = {
      {"all zero", {}, {0, 0, 0, 0, 0, 0}},
      {"one value at a block's first corner", {{16 * 130 + 64, 0.25f}}, {0, 0, 0, 0, 1, 0}},
      {"one value at a block's last corner", {{15 * 130 + 63, 1.0f}}, {1, 0, 0, 0, 0, 0}},
      {"the last pixel", {{19 * 130 + 129, 0.5f}}, {0, 0, 0, 0, 0, 1}},
      {"negative zero and NaN count", {{0, -0.0f}, {2 * 130 + 129, NaN}}, {1, 0, 1, 0, 0, 0}},
  };
  FxMaps fx;
  fx.frame = Rect{10, 5, 140, 25};
  fx.width = 130;
  fx.height = 20;
  const std::vector<Rect> crops = {Rect{10, 5, 140, 25},   Rect{70, 20, 80, 22},
                                   Rect{0, 0, 150, 30},    Rect{73, 20, 140, 21},
                                   Rect{139, 24, 141, 26}, Rect{200, 0, 210, 4}};
  for (const Case& c : cases) {
    std::vector<float> values(130 * 20, 0.0f);
    for (auto [i, v] : c.set) {
      values[i] = v;
    }
    Map plain = Map::from_values(values, 130, 20);
    Map summed = plain;
    summed.summarize();
    EXPECT_EQ(summed.nonzero, c.flags) << c.what;
    for (const Rect& r : crops) {
      std::size_t n = std::size_t{r.width()} * r.height();
      std::vector<float> want(n, 7.0f);
      std::vector<float> got(n, 7.0f);
      fx.crop_into(plain.values, r, want);
      fx.crop_into(summed, r, got);
      EXPECT_EQ(bits_of(got), bits_of(want)) << c.what << " at " << r.x0 << "," << r.y0;
    }
  }
}

// A changed or newly made map has no summary, and is then read everywhere.
TEST(MapSummary, ChangedMapsAreReadEverywhere) {
  Map m = Map::from_values(std::vector<float>(70 * 2, 0.0f), 70, 2);
  m.summarize();
  EXPECT_EQ(m.nonzero, (std::vector<std::uint8_t>{0, 0}));
  m.map([](float) { return 0.5f; });
  EXPECT_TRUE(m.nonzero.empty());
  FxMaps fx;
  fx.frame = Rect{0, 0, 70, 2};
  fx.width = 70;
  fx.height = 2;
  std::vector<float> got(4, 0.0f);
  fx.crop_into(m, Rect{62, 1, 66, 2}, got);
  EXPECT_EQ(got, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
}

}  // namespace ostrel_summary_tests
