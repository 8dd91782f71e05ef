// Bevel geometry, chisel profiles, lit height fields and satin maps.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "compose/effects/bevel.hpp"
#include "compose/effects/blur.hpp"
#include "compose/effects/sharp_edges.hpp"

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

// Anti-aliased discs (centre x, centre y, radius) in a w x h map, coverage from 4 x 4 samples.
Map discs(std::size_t w, std::size_t h, std::initializer_list<std::array<double, 3>> list) {
  Map m = *Map::try_new(w, h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      int in = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          double px = static_cast<double>(x) + (sx + 0.5) / 4;
          double py = static_cast<double>(y) + (sy + 0.5) / 4;
          bool hit = false;
          for (const auto& d : list) {
            hit = hit || std::hypot(px - d[0], py - d[1]) <= d[2];
          }
          in += hit ? 1 : 0;
        }
      }
      m.values[y * w + x] = static_cast<float>(in) / 16.0f;
    }
  }
  return m;
}

TEST(BevelHeight, ChiselProfileOfTheBevelFields) {
  // Every chisel height is the profile of that pixel's inside and outside bevel distances, for
  // every paint and both techniques, whichever fields the profile actually reads; the large map
  // runs its rows in parallel, the full one has no empty pixel and the empty one nothing covered.
  Map full = *Map::try_new(20, 12, 1.0f);
  const Map shapes[] = {discs(40, 36, {{19.7, 17.2, 11.3}}),
                        discs(320, 240, {{100.3, 110.6, 60.2}, {150.1, 90.4, 30.7}}), full,
                        *Map::try_new(12, 20)};
  const de::BevelStyle styles[] = {de::BevelStyle::InnerBevel, de::BevelStyle::OuterBevel,
                                   de::BevelStyle::Emboss};
  for (const Map& shape : shapes) {
    for (float size : {0.0f, 3.0f, 10.0f}) {
      auto fields = distance::bevel_dists(shape, std::max(size, 1.0f));
      ASSERT_TRUE(fields);
      for (de::BevelStyle style : styles) {
        for (auto technique : {de::BevelTechnique::ChiselHard, de::BevelTechnique::ChiselSoft}) {
          de::Bevel b = bevel_of(style, technique, size);
          BevelGeom g = bevel_geom(b);
          Map want = *Map::try_new(shape.width, shape.height);
          for (std::size_t i = 0; i < want.values.size(); ++i) {
            want.values[i] = bevel_chisel_h(g.paint, g.soft_radius > 0.0f, std::max(size, 1.0f),
                                            fields->first[i], fields->second[i]);
          }
          if (technique == de::BevelTechnique::ChiselSoft && g.paint == BevelPaint::Both) {
            ASSERT_TRUE(blur::tent(want, g.soft_radius));
          }
          auto got = bevel_height(shape, b);
          ASSERT_TRUE(got);
          EXPECT_EQ(got->values, want.values)
              << shape.width << " " << size << " " << static_cast<int>(style) << " "
              << static_cast<int>(technique);
        }
      }
    }
  }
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

// A smooth inner bevel of size 1 leaves the height field equal to the shape (a tent of size 1 does
// not blur), so the shading can be followed by hand on a ramp of three equal rows
// 0.2 0.4 0.6 0.8 0.6. Light from angle 0 at altitude 30: L = (cos 30, 0, 1/2), z = 1/2. A pixel
// with horizontal slope dx (zero border outside) and vertical slope dy shades
// c = (-dx cos 30 + 1/2) / sqrt(dx^2 + dy^2 + 1); d = c - z gives the highlight d / (1 - z) or the
// shadow -d / z, times the pixel's coverage. The middle row has dy = 0: at x = 1, dx = 0.2 and
// c = 0.326795 / 1.0198039 = 0.320449, so the shadow is 2 x 0.179551 x 0.4 = 0.143641.
TEST(BevelMaps, SmoothInnerBevelShadingByHand) {
  const std::vector<float> ramp = {0.2f, 0.4f, 0.6f, 0.8f, 0.6f};
  std::vector<float> rows;
  for (int y = 0; y < 3; ++y) {
    rows.insert(rows.end(), ramp.begin(), ramp.end());
  }
  const Map shape = Map::from_values(rows, 5, 3);
  // One red pixel, tiled: its luminance is 0.299 (0.701 inverted).
  ostrel::raster::Surface red_pixel(
      {ostrel::color::ColorMode::Rgb, ostrel::color::SampleType::U8, true});
  float red[4] = {1, 0, 0, 1};
  red_pixel.write_pixel(0, 0, red);
  std::vector<ostrel::doc::pattern::Pattern> list{
      ostrel::doc::pattern::Pattern::create("red", std::move(red_pixel), 1, 1)};
  PreparedPatterns patterns(list, PreparedPatterns::RENDER_BUDGET);
  const TextureContext texture{{0, 0, 5, 3}, 0, 0};

  de::Bevel plain = bevel_of(de::BevelStyle::InnerBevel, de::BevelTechnique::Smooth, 1);
  plain.angle = 0;
  plain.altitude = 30;
  // Texture depth 1 over a relief of depth 1 and extent 1: a gain of 1, so the height field rises
  // by the luminance everywhere; only the pixels next to the zero border see the step.
  de::Bevel textured = plain;
  textured.texture = de::BevelTexture{"red", "", 1, 1, false, true, {0, 0}};
  de::Bevel inverted = textured;
  inverted.texture->invert = true;
  // A falling gloss contour turns every shade around the flat one: with z = 1/2 the highlight and
  // shadow maps trade places.
  de::Bevel glossy = plain;
  glossy.gloss_contour = de::CustomContour{"down", {{0, 1}, {1, 0}}, {}};

  struct Case {
    const char* name;
    const de::Bevel& bevel;
    // Rows 0 and 1 of the highlight and shadow maps (row 2 mirrors row 0).
    std::vector<float> highlight, shadow;
  };
  const Case cases[] = {
      {"plain",
       plain,
       {0, 0, 0, 0, 0.308463f, 0, 0, 0, 0, 0.343047f},
       {0.072432f, 0.148433f, 0.231093f, 0.057219f, 0, 0.071820f, 0.143641f, 0.215461f, 0, 0}},
      {"texture",
       textured,
       {0, 0, 0, 0, 0.354892f, 0, 0, 0, 0, 0.426316f},
       {0.127474f, 0.157487f, 0.248126f, 0.098879f, 0, 0.125490f, 0.143641f, 0.215461f, 0, 0}},
      {"inverted texture",
       inverted,
       {0, 0, 0, 0, 0.379101f, 0, 0, 0, 0, 0.503689f},
       {0.192421f, 0.174410f, 0.275801f, 0.160154f, 0, 0.191852f, 0.143641f, 0.215461f, 0, 0}},
      {"gloss contour",
       glossy,
       {0.072432f, 0.148433f, 0.231093f, 0.057219f, 0, 0.071820f, 0.143641f, 0.215461f, 0, 0},
       {0, 0, 0, 0, 0.308463f, 0, 0, 0, 0, 0.343047f}},
  };
  for (const Case& c : cases) {
    auto maps = bevel_maps(shape, c.bevel, {}, texture, patterns);
    ASSERT_TRUE(maps) << c.name;
    for (std::size_t i = 0; i < 10; ++i) {
      EXPECT_NEAR(maps->maps[0].values[i], c.highlight[i], 2e-5f) << c.name << " highlight " << i;
      EXPECT_NEAR(maps->maps[1].values[i], c.shadow[i], 2e-5f) << c.name << " shadow " << i;
    }
    for (std::size_t x = 0; x < 5; ++x) {
      EXPECT_EQ(maps->maps[0].values[10 + x], maps->maps[0].values[x]) << c.name;
      EXPECT_EQ(maps->maps[1].values[10 + x], maps->maps[1].values[x]) << c.name;
    }
  }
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
