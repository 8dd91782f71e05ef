// Bevel geometry, chisel profiles, lit height fields and satin maps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "compose/effects/bevel.hpp"

namespace {

using namespace ostrel::compose::effects;
using namespace ostrel::compose::effects::bevel;
namespace de = ostrel::doc::effects;
using ostrel::compose::pattern::PreparedPatterns;

de::Bevel bevel_of(de::BevelStyle style, de::BevelTechnique technique, float size) {
  de::Bevel b;
  b.style = style;
  b.technique = technique;
  b.size = size;
  b.angle = 120;
  b.altitude = 30;
  return b;
}

// A filled square of side `side` centred in an n x n map.
Map square(std::size_t n, std::size_t side) {
  Map m = *Map::try_new(n, n);
  std::size_t lo = (n - side) / 2;
  for (std::size_t y = lo; y < lo + side; ++y) {
    for (std::size_t x = lo; x < lo + side; ++x) {
      m.values[y * n + x] = 1.0f;
    }
  }
  return m;
}

TEST(BevelGeom, FromStyleTechniqueAndSize) {
  BevelGeom inner = bevel_geom(bevel_of(de::BevelStyle::InnerBevel, de::BevelTechnique::Smooth, 0));
  EXPECT_EQ(inner.extent, 1.0f);  // size 0 acts as 1
  EXPECT_EQ(inner.height, 1.0f);
  EXPECT_EQ(inner.paint, BevelPaint::Inside);
  BevelGeom emboss = bevel_geom(bevel_of(de::BevelStyle::Emboss, de::BevelTechnique::Smooth, 1));
  EXPECT_EQ(emboss.extent, 1.0f);
  EXPECT_EQ(emboss.paint, BevelPaint::Both);
  de::Bevel down = bevel_of(de::BevelStyle::OuterBevel, de::BevelTechnique::ChiselSoft, 10);
  down.up = false;
  down.depth = 2;
  BevelGeom soft = bevel_geom(down);
  EXPECT_EQ(soft.paint, BevelPaint::Outside);
  EXPECT_EQ(soft.height, -10.0f);
  EXPECT_EQ(soft.soft_radius, 2.5f);
  EXPECT_TRUE(
      bevel_geom(bevel_of(de::BevelStyle::PillowEmboss, de::BevelTechnique::Smooth, 4)).pillow);
  de::Bevel dark = down;
  dark.highlight.enabled = false;
  dark.shadow.opacity = 0;
  EXPECT_TRUE(bevel_geom(dark).draws_nothing);
  EXPECT_FALSE(soft.draws_nothing);
}

TEST(BevelChisel, Profiles) {
  struct Case {
    BevelPaint paint;
    bool soft;
    float d_in, d_out, want;
  };
  // s = 4: n = 5, plateau p = 6 / 5.
  const Case cases[] = {
      {BevelPaint::Inside, false, -0.5f, 0.5f, 0.0f},
      {BevelPaint::Inside, false, 1.5f, -0.5f, 0.4f},
      {BevelPaint::Inside, false, 10, -0.5f, 1.0f},
      {BevelPaint::Inside, true, 1.5f, -0.5f, 0.6f},
      {BevelPaint::Inside, true, 10, -0.5f, 1.2f},
      {BevelPaint::Outside, false, 0.5f, -0.5f, 1.2f},
      {BevelPaint::Outside, false, -0.5f, 0.5f, 1.0f},
      {BevelPaint::Outside, false, -0.5f, 3.5f, 0.4f},
      {BevelPaint::Outside, true, -0.5f, 0.5f, 0.8f},
      {BevelPaint::Both, false, 2.5f, -0.5f, 1.0f},
      {BevelPaint::Both, true, -0.5f, 1.25f, 0.25f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(bevel_chisel_h(c.paint, c.soft, 4, c.d_in, c.d_out), c.want)
        << static_cast<int>(c.paint) << " " << c.soft << " " << c.d_in << " " << c.d_out;
  }
}

TEST(BevelMaps, FlatHeightGivesNothingAndSidesAreLit) {
  std::vector<ostrel::doc::pattern::Pattern> none;
  PreparedPatterns patterns(none, PreparedPatterns::RENDER_BUDGET);
  Map shape = square(16, 10);
  auto maps = bevel_maps(shape, bevel_of(de::BevelStyle::InnerBevel, de::BevelTechnique::Smooth, 2),
                         {}, {}, patterns);
  ASSERT_TRUE(maps);
  EXPECT_EQ(maps->paint, BevelPaint::Inside);
  // The centre is flat: lit exactly like the plane, so neither map holds anything there.
  EXPECT_EQ(maps->maps[0].get(8, 8), 0.0f);
  EXPECT_EQ(maps->maps[1].get(8, 8), 0.0f);
  // Light from 120 degrees (up and to the left): the upper left rim is lit, the lower right not.
  EXPECT_GT(maps->maps[0].get(3, 3), 0.0f);
  EXPECT_EQ(maps->maps[0].get(12, 12), 0.0f);
  EXPECT_GT(maps->maps[1].get(12, 12), 0.0f);
  // Outside the shape an inner bevel shows nothing.
  EXPECT_EQ(maps->maps[0].get(1, 1), 0.0f);
}

TEST(BevelMaps, OuterEmbossPillowTextureAndSoften) {
  std::vector<ostrel::doc::pattern::Pattern> none;
  PreparedPatterns patterns(none, PreparedPatterns::RENDER_BUDGET);
  Map shape = square(20, 8);
  auto outer = bevel_maps(
      shape, bevel_of(de::BevelStyle::OuterBevel, de::BevelTechnique::Smooth, 3), {}, {}, patterns);
  ASSERT_TRUE(outer);
  for (std::size_t i = 0; i < shape.values.size(); ++i) {
    if (shape.values[i] >= 254.5f / 255.0f) {
      EXPECT_EQ(outer->maps[0].values[i], 0.0f);
      EXPECT_EQ(outer->maps[1].values[i], 0.0f);
    }
  }
  auto emboss = bevel_maps(shape, bevel_of(de::BevelStyle::Emboss, de::BevelTechnique::Smooth, 4),
                           {}, {}, patterns);
  auto pillow =
      bevel_maps(shape, bevel_of(de::BevelStyle::PillowEmboss, de::BevelTechnique::Smooth, 4), {},
                 {}, patterns);
  ASSERT_TRUE(emboss && pillow);
  // Where the shape is opaque only the inner pass shows, and it is the same for both.
  EXPECT_EQ(emboss->maps[0].get(7, 7), pillow->maps[0].get(7, 7));
  EXPECT_NE(emboss->maps[0].values, pillow->maps[0].values);

  de::Bevel plain = bevel_of(de::BevelStyle::InnerBevel, de::BevelTechnique::ChiselHard, 3);
  auto base = bevel_maps(shape, plain, {}, {}, patterns);
  de::Bevel textured = plain;
  textured.texture = de::BevelTexture{"missing", "", 1, 1, false, true, {0, 0}};
  de::Bevel soft09 = plain;
  soft09.soften = 0.9f;
  de::Bevel soft2 = plain;
  soft2.soften = 2.0f;
  auto a = bevel_maps(shape, textured, {}, {}, patterns);
  auto b = bevel_maps(shape, soft09, {}, {}, patterns);
  auto c = bevel_maps(shape, soft2, {}, {}, patterns);
  ASSERT_TRUE(base && a && b && c);
  EXPECT_EQ(a->maps[0].values, base->maps[0].values);
  EXPECT_EQ(b->maps[0].values, base->maps[0].values);
  EXPECT_NE(c->maps[0].values, base->maps[0].values);
}

TEST(Satin, ShiftedCopiesDifferenceAndInversion) {
  Map shape = Map::from_values({0, 1, 1, 1, 0}, 5, 1);
  de::Satin s;
  s.angle = 0;
  s.distance = 0;  // acts as 1: the copies move by (-1, 0) and (1, 0)
  s.size = 0;
  EXPECT_EQ(satin_distance(s), 1.0f);
  auto m = satin_map(shape, s);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->values, (std::vector<float>{0, 1, 0, 1, 0}));
  s.invert = true;
  auto inv = satin_map(shape, s);
  ASSERT_TRUE(inv);
  EXPECT_EQ(inv->values, (std::vector<float>{0, 0, 1, 0, 0}));  // still nothing outside
}

}  // namespace
