// Compiled vector masks: constants for disabled masks and empty paths, density outside the path,
// inversion, and the parallel and sequential renders agreeing.
#include <gtest/gtest.h>

#include <vector>

#include "vector/coverage.hpp"
#include "vector/mask.hpp"

namespace {

using namespace ostrel::vector;
using ostrel::doc::vector::Path;
using ostrel::doc::vector::Subpath;
using ostrel::doc::vector::VectorMask;
using ostrel::geom::Rect;

Path rect_path(double x0, double y0, double x1, double y1, bool inverted = false) {
  const std::array<double, 2> pts[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  Path p{{Subpath::polygon(pts)}};
  p.inverted = inverted;
  return p;
}

TEST(VectorMask, Constants) {
  struct Case {
    const char* name;
    VectorMask mask;
    float expected;
  };
  VectorMask disabled{rect_path(0, 0, 1, 1)};
  disabled.enabled = false;
  disabled.density = 0.2f;
  VectorMask empty{Path{}};
  VectorMask empty_inverted{Path{}};
  empty_inverted.path.inverted = true;
  VectorMask weak_inverted = empty_inverted;
  weak_inverted.density = 0.3f;
  const Case cases[] = {{"disabled", disabled, 1.0f},
                        {"empty path", empty, 1.0f},
                        {"empty inverted", empty_inverted, 0.0f},
                        {"empty inverted at density 0.3", weak_inverted, 0.7f}};
  Rect r{5, 5, 8, 7};
  for (const auto& c : cases) {
    auto v = CompiledVectorMask(c.mask).render(r);
    ASSERT_EQ(v.size(), 6u) << c.name;
    for (float x : v) {
      EXPECT_FLOAT_EQ(x, c.expected) << c.name;
    }
  }
}

TEST(VectorMask, RectangleWithDensityAndInversion) {
  // Pixels of row 1: x = 0 outside, x = 1 half covered (edge at 1.5), x = 2 inside.
  struct Case {
    bool inverted;
    float density;
    float outside, edge, inside;
  };
  const Case cases[] = {{false, 1.0f, 0.0f, 0.5f, 1.0f},
                        {false, 0.5f, 0.5f, 0.75f, 1.0f},
                        {true, 1.0f, 1.0f, 0.5f, 0.0f}};
  Rect r{0, 1, 3, 2};
  for (const auto& c : cases) {
    VectorMask m{rect_path(1.5, 0, 10, 10, c.inverted)};
    m.density = c.density;
    CompiledVectorMask compiled(m);
    auto v = compiled.render(r);
    EXPECT_NEAR(v[0], c.outside, 1e-6);
    EXPECT_NEAR(v[1], c.edge, 1e-6);
    EXPECT_NEAR(v[2], c.inside, 1e-6);
    EXPECT_EQ(compiled.render_sequential(r), v);
  }
}

TEST(VectorMask, FeatherIsNotAppliedHere) {
  VectorMask sharp{rect_path(10.25, 10, 300.5, 290)};
  VectorMask soft = sharp;
  soft.feather = 20.0f;
  Rect r{0, 0, 320, 300};
  auto a = vector_mask_values(sharp, r);
  EXPECT_EQ(a, vector_mask_values(soft, r));
  EXPECT_EQ(a, CompiledVectorMask(sharp).render_sequential(r));
  EXPECT_EQ(a, path_coverage(sharp.path, r));
}

}  // namespace
