// Sharp-edge detection and the bevel distance fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "compose/effects/blur.hpp"
#include "compose/effects/sharp_edges.hpp"

namespace {

using namespace ostrel::compose::effects;
using namespace ostrel::compose::effects::distance;

// Rows 0..3 covered, row 4 at `edge`, rows 5..7 empty.
Map horizontal_edge(float edge) {
  Map m = *Map::try_new(8, 8);
  for (std::size_t y = 0; y < 8; ++y) {
    for (std::size_t x = 0; x < 8; ++x) {
      m.values[y * 8 + x] = y < 4 ? 1.0f : (y == 4 ? edge : 0.0f);
    }
  }
  return m;
}

TEST(SharpEdges, HorizontalAntiAliasedEdge) {
  auto sharp = sharp_edges(horizontal_edge(0.25f));
  ASSERT_TRUE(sharp);
  ASSERT_EQ(sharp->edges.size(), 8u);
  for (std::size_t x = 0; x < 8; ++x) {
    const EdgePixel& e = sharp->edges[x];
    EXPECT_EQ(e.pixel, 4 * 8 + x);
    EXPECT_EQ(e.normal[0], 0.0f);
    EXPECT_EQ(e.normal[1], -1.0f);  // towards the covered rows
    EXPECT_FLOAT_EQ(e.offset, -0.25f);
    EXPECT_TRUE(sharp->has(x, 4));
  }
  EXPECT_FALSE(sharp->has(0, 3));
  EXPECT_FALSE(sharp->has(8, 4));
  EXPECT_FALSE(sharp->has(0, 99));

  // The outside bevel field holds minus the offset on the edge pixel.
  auto outside = bevel_dist_outside(horizontal_edge(0.25f), *sharp, 4.0f);
  ASSERT_TRUE(outside);
  EXPECT_FLOAT_EQ((*outside)[4 * 8 + 3], 0.25f);
  // One row below the edge line sits 1.25 px away.
  EXPECT_FLOAT_EQ((*outside)[5 * 8 + 3], 1.25f);
}

TEST(SharpEdges, EdgeOffsetByCoverage) {
  struct Case {
    Normal n;
    float a;
    float want;
  };
  const float r = std::sqrt(0.5f);
  const Case cases[] = {
      {{0, 1}, 0.5f, 0.0f},
      {{0, 1}, NAN, 0.0f},
      {{1, 0}, 0.25f, -0.25f},
      {{1, 0}, 0.9f, 0.4f},
      {{r, r}, 0.5f, 0.0f},
      // 45 degrees, coverage 0.125: the square-root branch, 0.5 (g1 + g2) - sqrt(2 g1 g2 a).
      {{r, r}, 0.125f, -(0.5f * (r + r) - std::sqrt(2.0f * r * r * 0.125f))},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(edge_offset(c.n, c.a), c.want, 1e-6f) << c.a;
  }
}

TEST(SharpEdges, SegmentDistance) {
  SharpEdge e{{1.0f, 0.0f}, 0.0f};
  auto d = e.distance(false, -0.5f, 2.0f);
  ASSERT_TRUE(d);
  EXPECT_FLOAT_EQ(*d, std::hypot(0.5f, 1.25f));
  EXPECT_FALSE(e.distance(true, -0.5f, 2.0f));
  EXPECT_FALSE((SharpEdge{{0, 0}, 0}.distance(true, 1, 1)));
}

TEST(SharpEdges, BlurredShapeHasNoneAndFieldsStayExact) {
  Map soft = *Map::try_new(24, 24);
  for (std::size_t y = 6; y < 18; ++y) {
    for (std::size_t x = 6; x < 18; ++x) {
      soft.values[y * 24 + x] = 1.0f;
    }
  }
  ASSERT_TRUE(blur::blur(soft, 6.0f));
  auto sharp = sharp_edges(soft);
  ASSERT_TRUE(sharp);
  EXPECT_TRUE(sharp->is_empty());
  EXPECT_FALSE(sharp->has(0, 0));
  auto fields = bevel_dists(soft, 5.0f);
  auto in = dist_inside(soft);
  auto out = dist_outside(soft);
  ASSERT_TRUE(fields && in && out);
  EXPECT_EQ(fields->first, *in);
  EXPECT_EQ(fields->second, *out);
}

TEST(SharpEdges, DiagonalRunSharesOneNormal) {
  // A 45-degree half-plane, anti-aliased: coverage 0.5 on the diagonal.
  Map m = *Map::try_new(16, 16);
  for (std::size_t y = 0; y < 16; ++y) {
    for (std::size_t x = 0; x < 16; ++x) {
      m.values[y * 16 + x] = x > y ? 1.0f : (x == y ? 0.5f : 0.0f);
    }
  }
  auto sharp = sharp_edges(m);
  ASSERT_TRUE(sharp);
  ASSERT_FALSE(sharp->is_empty());
  const float r = std::sqrt(0.5f);
  for (std::size_t k = 2; k + 2 < sharp->edges.size(); ++k) {
    EXPECT_NEAR(sharp->edges[k].normal[0], r, 1e-5f);
    EXPECT_NEAR(sharp->edges[k].normal[1], -r, 1e-5f);
    EXPECT_NEAR(sharp->edges[k].offset, 0.0f, 1e-6f);
  }
}

TEST(SharpEdges, InsideBevelFieldStaysWithinTheExactOneOffTheEdge) {
  // An anti-aliased disc of radius 9.3 (coverage by 16 x 16 samples per pixel).
  const std::size_t n = 32;
  Map disc = *Map::try_new(n, n);
  for (std::size_t y = 0; y < n; ++y) {
    for (std::size_t x = 0; x < n; ++x) {
      int inside = 0;
      for (int sy = 0; sy < 16; ++sy) {
        for (int sx = 0; sx < 16; ++sx) {
          double px = x + (sx + 0.5) / 16 - 15.7;
          double py = y + (sy + 0.5) / 16 - 16.2;
          inside += px * px + py * py <= 9.3 * 9.3 ? 1 : 0;
        }
      }
      disc.values[y * n + x] = static_cast<float>(inside) / 256.0f;
    }
  }
  const float size = 3.0f;
  auto sharp = sharp_edges(disc);
  ASSERT_TRUE(sharp);
  ASSERT_FALSE(sharp->is_empty());
  auto bevel = bevel_dist_inside(disc, *sharp, size);
  auto exact = dist_inside(disc);
  ASSERT_TRUE(bevel && exact);
  // Refinement only ever finds a nearer edge than the nearest empty pixel's centre, and is not
  // tried beyond size + 2 from the edge. Edge pixels themselves hold their own sub-pixel offset,
  // which may lie beyond the exact value (a diagonal edge pixel of high coverage next to an empty
  // pixel), so they are checked for that instead.
  int refined = 0;
  for (std::size_t i = 0; i < disc.values.size(); ++i) {
    if (auto edge = sharp->get(i)) {
      EXPECT_EQ((*bevel)[i], edge->offset) << i;
      continue;
    }
    EXPECT_LE((*bevel)[i], (*exact)[i]) << i;
    if ((*exact)[i] + 0.5f > size + 2) {
      EXPECT_EQ((*bevel)[i], (*exact)[i]) << i;
    }
    refined += (*bevel)[i] < (*exact)[i] ? 1 : 0;
  }
  EXPECT_GT(refined, 0);
}

// Coverage with hard runs, anti-aliased rims and scattered specks, from a fixed generator.
Map speckled(std::size_t w, std::size_t h, std::uint32_t seed) {
  std::mt19937 gen(seed);
  Map m = *Map::try_new(w, h);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      double dx = static_cast<double>(x) - 0.4 * static_cast<double>(w);
      double dy = static_cast<double>(y) - 0.6 * static_cast<double>(h);
      double rim = 0.3 * static_cast<double>(std::min(w, h)) - std::hypot(dx, dy);
      float v = static_cast<float>(std::clamp(rim, 0.0, 1.0));
      std::uint32_t r = gen() % 64;
      v = r == 0 ? 1.0f : (r == 1 ? 0.0f : (r == 2 ? 0.5f : v));
      m.values[y * w + x] = v;
    }
  }
  return m;
}

TEST(SharpEdges, DetectionFollowsTheNeighbourRules) {
  // The edge pixels are exactly the pixels that are covered, not fully covered relative to their
  // neighbourhood, and next to both an empty and a fully covered pixel inside the map, in raster
  // order; NaN specks count as neither empty nor full.
  Map nan_specks = speckled(45, 21, 7);
  for (std::size_t i = 3; i < nan_specks.values.size(); i += 37) {
    nan_specks.values[i] = NAN;
  }
  const Map maps[] = {speckled(37, 29, 1), speckled(300, 40, 6), speckled(1, 30, 3),
                      speckled(30, 1, 4), nan_specks};
  for (const Map& map : maps) {
    auto w = static_cast<std::int64_t>(map.width);
    auto h = static_cast<std::int64_t>(map.height);
    auto relative = [&](std::int64_t x, std::int64_t y) {
      float c = map.get(x, y);
      if (c <= EMPTY_COVERAGE) {
        return c;
      }
      float m = c;
      for (std::int64_t dy = -1; dy <= 1; ++dy) {
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
          m = std::fmax(m, map.get(x + dx, y + dy));
        }
      }
      return std::min(c / m, 1.0f);
    };
    std::vector<std::uint32_t> want;
    for (std::int64_t y = 0; y < h; ++y) {
      for (std::int64_t x = 0; x < w; ++x) {
        if (map.get(x, y) <= EMPTY_COVERAGE || relative(x, y) >= FULL_COVERAGE) {
          continue;
        }
        bool empty = false;
        bool full = false;
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
          for (std::int64_t dx = -1; dx <= 1; ++dx) {
            std::int64_t nx = x + dx;
            std::int64_t ny = y + dy;
            if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h) {
              continue;
            }
            empty = empty || map.get(nx, ny) <= EMPTY_COVERAGE;
            full = full || relative(nx, ny) >= FULL_COVERAGE;
          }
        }
        if (empty && full) {
          want.push_back(static_cast<std::uint32_t>(y * w + x));
        }
      }
    }
    auto sharp = sharp_edges(map);
    ASSERT_TRUE(sharp);
    std::vector<std::uint32_t> got;
    for (const EdgePixel& e : sharp->edges) {
      got.push_back(e.pixel);
    }
    EXPECT_EQ(got, want) << map.width << "x" << map.height;
  }
}

TEST(BevelFieldRows, WithinReachAsTheFullFieldAndFarBeyond) {
  // Both fields with a reach hold the full field's value at every pixel whose centre lies within
  // the reach of the nearest centre on the other side, and the far value everywhere else; the
  // large maps run as several bands of rows in parallel.
  const float FAR = -1000.0f;
  const Map maps[] = {speckled(37, 29, 1), speckled(300, 240, 2), speckled(1, 50, 3),
                      speckled(70, 1, 4),  speckled(90, 800, 5),  *Map::try_new(9, 7, 1.0f),
                      *Map::try_new(7, 9)};
  for (const Map& map : maps) {
    auto sharp = sharp_edges(map);
    ASSERT_TRUE(sharp);
    for (bool inside : {true, false}) {
      auto seeds = inside ? covered_empty(map) : covered_full(map);
      ASSERT_TRUE(seeds);
      auto exact = edt_nearest(*seeds, map.width, map.height);
      ASSERT_TRUE(exact);
      for (float size : {1.0f, 3.0f, 10.0f}) {
        auto full =
            inside ? bevel_dist_inside(map, *sharp, size) : bevel_dist_outside(map, *sharp, size);
        ASSERT_TRUE(full);
        for (float reach : {0.0f, 1.0f, 2.9f, 5.0f, 13.3f}) {
          std::vector<float> got(map.values.size(), 7.0f);
          auto done = bevel_field_rows(
              map, *sharp, size, inside,
              [&](std::size_t r, std::span<const float> values) {
                std::copy(values.begin(), values.end(), got.begin() + r * map.width);
              },
              FieldReach{reach, FAR});
          ASSERT_TRUE(done);
          for (std::size_t i = 0; i < got.size(); ++i) {
            float want = exact->distances[i] <= reach ? (*full)[i] : FAR;
            ASSERT_EQ(got[i], want) << map.width << "x" << map.height << " inside " << inside
                                    << " size " << size << " reach " << reach << " pixel " << i;
          }
        }
      }
    }
  }
}

TEST(DistanceField, KindsDispatch) {
  Map m = horizontal_edge(0.25f);
  auto stroke = distance_field(FieldKind::StrokeOutsideExact, m.values, 8, 8, 0);
  auto plain = distance_field(FieldKind::OutsideExact, m.values, 8, 8, 0);
  auto chamfer = distance_field(FieldKind::OutsideChamfer, m.values, 8, 8, 0);
  auto inverted = distance_field(FieldKind::InvertedOutsideChamfer, m.values, 8, 8, 0);
  auto inside = distance_field(FieldKind::InsideChamfer, m.values, 8, 8, 0);
  ASSERT_TRUE(stroke && plain && chamfer && inverted && inside);
  EXPECT_EQ(*stroke, *plain);
  EXPECT_EQ(*chamfer, *dist_outside_by(m, true));
  EXPECT_EQ(*inside, *dist_inside_by(m, true));
  // The inverted map is covered from row 4 (at 0.75) down: row 3 lies 1 + 0.25 - 0.5 outside.
  EXPECT_EQ((*inverted)[7 * 8], -0.5f);
  EXPECT_EQ((*inverted)[3 * 8], 0.75f);
}

}  // namespace
