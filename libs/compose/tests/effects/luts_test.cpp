// Effect lookup tables, offsets and gains, and the effect queries.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "compose/effects/luts.hpp"
#include "compose/effects/queries.hpp"

namespace {

using namespace ostrel::compose::effects;
using namespace ostrel::compose::effects::paint;
namespace de = ostrel::doc::effects;
using ostrel::color::blend::BlendMode;

de::Contour custom(std::vector<ostrel::doc::adjust::CurvePoint> points) {
  return de::CustomContour{"c", std::move(points), {}};
}

TEST(EffectLuts, LookupAndContours) {
  std::vector<float> two = {0.0f, 1.0f};
  EXPECT_FLOAT_EQ(lut_at(two, 0.25f), 0.25f);
  EXPECT_EQ(lut_at(two, -3.0f), 0.0f);
  EXPECT_EQ(lut_at(two, 3.0f), 1.0f);
  EXPECT_FALSE(contour_lut(de::LinearContour{}));
  auto down = contour_lut(custom({{0, 1}, {1, 0}}));
  ASSERT_TRUE(down);
  EXPECT_EQ(down->size(), 4096u);
  EXPECT_FLOAT_EQ(down->front(), 1.0f);
  EXPECT_EQ(bevel_contour_lut(de::LinearContour{})[4095], 1.0f);
  EXPECT_FLOAT_EQ(bevel_contour_lut(de::LinearContour{})[1000], 1000.0f / 4095.0f);

  // The satin table reads the contour backwards from its last entry.
  de::Satin satin;
  satin.contour = custom({{0, 1}, {1, 0}});
  auto t = satin_lut(satin);
  ASSERT_TRUE(t);
  EXPECT_NEAR((*t)[1000], 1000.0f / 4095.0f, 1e-6f);
  satin.contour = de::LinearContour{};
  EXPECT_FALSE(satin_lut(satin));
}

TEST(EffectLuts, TableOverAMap) {
  // Runs of one value (empty and solid areas), values beyond the table's ends, both zeros and
  // NaN, over more values than one parallel chunk holds.
  const Table table = {0.2f, 0.9f, 0.4f};
  struct Run {
    float value;
    float want;
  };
  const Run runs[] = {{0.0f, 0.2f}, {0.25f, 0.55f}, {0.25f, 0.55f}, {-0.0f, 0.2f},  {1.0f, 0.4f},
                      {2.0f, 0.4f}, {-1.0f, 0.2f},  {NAN, NAN},     {0.75f, 0.65f}, {0.0f, 0.2f}};
  const std::size_t length = 5000;
  std::vector<float> values;
  for (const Run& r : runs) {
    values.insert(values.end(), length, r.value);
  }
  Map m = Map::from_values(values, values.size(), 1);
  apply_lut(m, table);
  for (std::size_t i = 0; i < values.size(); ++i) {
    float want = runs[i / length].want;
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(m.values[i])) << i;
    } else {
      EXPECT_FLOAT_EQ(m.values[i], want) << i;
    }
  }
}

TEST(EffectLuts, RangedTables) {
  auto half = ranged_lut(de::LinearContour{}, 0.5f);
  ASSERT_TRUE(half);
  EXPECT_FLOAT_EQ((*half)[1000], 1000.0f / 4095.0f / 0.5f);
  EXPECT_EQ((*half)[2048], 1.0f);
  // The contour is squeezed into the first half and held at its end beyond.
  auto squeezed = ranged_lut(custom({{0, 0}, {1, 0.8f}}), 0.5f);
  ASSERT_TRUE(squeezed);
  EXPECT_LT((*squeezed)[2047], 0.8f);
  EXPECT_FLOAT_EQ((*squeezed)[2048], 0.8f);
  EXPECT_FLOAT_EQ((*squeezed)[4095], 0.8f);
  EXPECT_FALSE(ranged_lut(de::LinearContour{}, 0.999f));
  EXPECT_FALSE(ranged_lut(de::LinearContour{}, NAN));
  auto tiny = ranged_lut(de::LinearContour{}, 0.005f);  // raised to 0.01
  ASSERT_TRUE(tiny);
  EXPECT_FLOAT_EQ((*tiny)[40], 40.0f / 4095.0f / 0.01f);
  EXPECT_EQ((*tiny)[41], 1.0f);
}

TEST(EffectLuts, OffsetsSplitsAndGains) {
  struct Case {
    float angle, distance, dx, dy;
  };
  const Case cases[] = {
      {0, 2, -2, 0}, {90, 3, 0, 3}, {45, 1, -1, 1}, {135, 1, 1, 1}, {180, 2, 2, 0}};
  for (const auto& c : cases) {
    auto [dx, dy] = offset(c.angle, c.distance);
    EXPECT_EQ(dx, c.dx) << c.angle;
    EXPECT_EQ(dy, c.dy) << c.angle;
  }
  EXPECT_EQ(spread_split(10, 0.25f), (std::pair<float, float>{3.0f, 7.5f}));
  EXPECT_EQ(glow_gradient_gain(0.5f), (std::array<float, 3>{4.0f, 1.0f, 0.25f}));
  EXPECT_EQ(glow_gradient_gain(NAN), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
  EXPECT_FLOAT_EQ(glow_gradient_gain(0.0f)[0], 10000.0f);
}

de::Effect drop_shadow(float distance, float size) {
  de::Shadow s;
  s.distance = distance;
  s.size = size;
  return de::make_effect<de::EffectKind::DropShadow>(s);
}

de::Effect stroke(float size, de::StrokePosition position, de::FxPaint paint = {}) {
  de::StrokeFx s;
  s.size = size;
  s.position = position;
  s.paint = std::move(paint);
  return de::make_effect<de::EffectKind::Stroke>(s);
}

TEST(EffectQueries, PresenceMarginAndLocality) {
  ostrel::doc::Effects none;
  EXPECT_FALSE(has_effects(none));
  EXPECT_EQ(margin(none), 2);
  EXPECT_TRUE(maps_are_local(none));

  ostrel::doc::Effects off;
  off.enabled = false;
  off.items.push_back(drop_shadow(300, 300));
  EXPECT_FALSE(has_effects(off));
  EXPECT_EQ(margin(off), 514);  // the record's switch does not matter here
  EXPECT_FALSE(spans_frame(off));

  de::Glow glow;
  glow.size = 35;
  ostrel::doc::Effects soft;
  soft.items.push_back(de::make_effect<de::EffectKind::OuterGlow>(glow));
  EXPECT_EQ(margin(soft), 41);  // 35 plus a tail of 3.5
  EXPECT_TRUE(maps_are_local(soft));
  glow.technique = de::GlowTechnique::Precise;
  soft.items[0] = de::make_effect<de::EffectKind::OuterGlow>(glow);
  EXPECT_FALSE(maps_are_local(soft));

  de::Bevel bevel;
  bevel.highlight.blend = BlendMode::Dissolve;
  EXPECT_TRUE(dissolves(de::make_effect<de::EffectKind::BevelEmboss>(bevel)));
}

TEST(EffectQueries, FrameDependenceAndMapCount) {
  ostrel::doc::Effects fx;
  de::PatternOverlay po;
  fx.items.push_back(de::make_effect<de::EffectKind::PatternOverlay>(po));
  EXPECT_TRUE(spans_frame(fx));
  fx.reference = std::pair<double, double>{3, 4};
  EXPECT_FALSE(spans_frame(fx));
  fx.items.push_back(stroke(3, de::StrokePosition::Inside, de::Gradient{}));
  EXPECT_TRUE(spans_frame(fx));

  ostrel::doc::Effects maps;
  maps.items.push_back(drop_shadow(1, 1));
  maps.items.push_back(de::make_effect<de::EffectKind::BevelEmboss>(de::Bevel{}));
  maps.items.push_back(stroke(25, de::StrokePosition::Outside));
  // Shape, shadow, highlight and shadow of the bevel, the inside plane, the exact outside plane.
  EXPECT_EQ(composite::map_count(maps, false), 6u);
  EXPECT_EQ(composite::map_count(maps, true), 7u);
  maps.items.push_back(stroke(3, de::StrokePosition::Center));
  EXPECT_EQ(composite::map_count(maps, false), 7u);  // a fast outside plane too
}

TEST(EffectPlanes, MapAccessShiftAndCrop) {
  Map m = Map::from_values({1, 2, 3, 4, 5, 6}, 3, 2);
  EXPECT_EQ(m.get(-1, 0), 0.0f);
  EXPECT_EQ(m.get(3, 0), 0.0f);
  EXPECT_EQ(m.get(2, 1), 6.0f);
  auto half = m.shifted(0.5f, 0.0f, 10.0f);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->values, (std::vector<float>{5.5f, 1.5f, 2.5f, 7, 4.5f, 5.5f}));
  auto down = m.shifted(0, 1, 0);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->values, (std::vector<float>{0, 0, 0, 1, 2, 3}));
  Map cover = Map::from_values({0, 0.25f, 1, 0.5f, 0.75f, 1}, 3, 2);
  auto whole = cover.shifted(1, 0, 1, true);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->values, (std::vector<float>{1, 1, 0.75f, 1, 0.5f, 0.25f}));
  auto part = cover.shifted(0.5f, 0, 1, true);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->values, (std::vector<float>{1, 0.875f, 0.375f, 0.75f, 0.375f, 0.125f}));

  FxMaps set;
  set.frame = {10, 10, 13, 12};
  set.width = 3;
  set.height = 2;
  set.shape = m.values;
  auto crop = set.crop_vec(set.shape, {12, 11, 14, 13});
  ASSERT_TRUE(crop);
  EXPECT_EQ(*crop, (std::vector<float>{6, 0, 0, 0}));
  EXPECT_EQ(set.bytes(), 4u * 6u);
  set.stroke_frames.push_back({4.0f, {0, 0, 5, 5}});
  EXPECT_TRUE(set.stroke_frame(4.0f));
  EXPECT_FALSE(set.stroke_frame(3.0f));
}

}  // namespace
