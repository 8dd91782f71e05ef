// Colour math and tone curves: the formulas, their break points, and the exact behaviour of
// table evaluation and inversion that pixel code relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cms/curve.hpp"
#include "cms/math.hpp"
#include "cms/siphash.hpp"

namespace ostrel::cms {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

void expect_vec(const math::Vec3& got, const math::Vec3& want, double tol) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(got[i], want[i], tol) << i;
  }
}

TEST(ColourMath, LabAndXyz) {
  expect_vec(math::lab_to_xyz({100, 0, 0}, math::D50), math::D50, 1e-12);
  expect_vec(math::lab_to_xyz({0, 0, 0}, math::D50), {0, 0, 0}, 1e-12);
  expect_vec(math::xyz_to_lab(math::D50, math::D50), {100, 0, 0}, 1e-12);
  expect_vec(math::xyz_to_lab({0, 0, 0}, math::D50), {0, 0, 0}, 1e-12);
  // L = 8 is the break of both directions: the linear branch gives 8 / kappa.
  EXPECT_NEAR(math::lab_to_xyz({8, 0, 0}, math::D50)[1], 8.0 / math::KAPPA, 1e-12);
  EXPECT_NEAR(math::xyz_to_lab({0, 8.0 / math::KAPPA, 0}, math::D50)[0], 8.0, 1e-9);
  // A round trip of a chromatic colour.
  expect_vec(math::xyz_to_lab(math::lab_to_xyz({50, 20, -30}, math::D50), math::D50), {50, 20, -30},
             1e-10);
}

TEST(ColourMath, FixedPointAndMatrices) {
  EXPECT_EQ(math::s15f16_round(0.5 / 65536), 1.0 / 65536);
  EXPECT_EQ(math::s15f16_round(-0.5 / 65536), -1.0 / 65536);
  EXPECT_EQ(math::d50_quantized(), (math::Vec3{63190.0 / 65536, 1.0, 54061.0 / 65536}));

  EXPECT_FALSE(math::rgb_to_xyz_matrix({0.64, 0.33}, {0.64, 0.33}, {0.15, 0.06}, math::D50));
  math::Vec3 white{0.95, 1.0, 1.09};
  auto m = math::rgb_to_xyz_matrix({0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, white);
  ASSERT_TRUE(m);
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR((*m)[r][0] + (*m)[r][1] + (*m)[r][2], white[r], 1e-12);
  }

  math::Mat3 tiny = {{{1e-13, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  EXPECT_FALSE(math::invert(tiny));
  EXPECT_EQ(*math::invert(math::identity()), math::identity());
  math::Mat3 a = {{{2, 1, 0}, {0, 1, 3}, {1, 0, 1}}};
  math::Mat3 product = math::mul(a, *math::invert(a));
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(product[r][c], r == c ? 1.0 : 0.0, 1e-12);
    }
  }

  math::Vec3 d65 = math::xy_to_xyz({0.3127, 0.329});
  expect_vec(math::apply(math::bradford(d65, math::D50), d65), math::D50, 1e-12);
  math::Mat3 same = math::bradford(math::D50, math::D50);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(same[r][c], r == c ? 1.0 : 0.0, 1e-9);
    }
  }
  EXPECT_DOUBLE_EQ(math::delta_e76({50, 3, 4}, {50, 0, 0}), 5.0);
  EXPECT_TRUE(std::isinf(math::xy_to_xyz({0.3, 0.0})[0]));
}

TEST(ToneCurve, ForwardEvaluation) {
  curve::Curve ramp = curve::table({0.0f, 1.0f});
  curve::Curve srgb = curve::srgb_trc();
  const auto& sp = std::get<curve::Parametric>(srgb.v).params;
  std::array<double, 7> odd = {2.0, 1.0, 0.0, 0.5, 0.0, 0, 0};
  std::array<double, 7> linear_below = {2.0, 1.0, 0.0, 0.5, 0.25, 0, 0};
  struct Case {
    curve::Curve c;
    double x;
    double y;
  } cases[] = {
      {ramp, 0.25, 0.25},
      {ramp, -3, 0},
      {ramp, 7, 1},
      {curve::table({}), 0.1, static_cast<float>(0.1)},
      {curve::table({0.3f}), 0.9, static_cast<double>(0.3f)},
      {curve::gamma(2.2), -0.5, -std::pow(0.5, 2.2)},
      {curve::parametric(1, {2, 0, 0.5, 0, 0, 0, 0}), 0.7, 0},
      {curve::parametric(2, {2, 0, 0.5, 0.3, 0, 0, 0}), 0.7, 0.3},
      {curve::parametric(3, odd), -0.5, -0.25},
      {curve::parametric(3, linear_below), -0.5, -0.25},
      {curve::parametric(3, linear_below), 0.2, 0.1},
      {srgb, 0.04045, std::pow(0.04045 * sp[1] + sp[2], 2.4)},
      {srgb, 0.04, 0.04 / 12.92},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(c.c.eval64(c.x), c.y) << c.x;
  }
  EXPECT_TRUE(std::isnan(ramp.eval64(NaN)));
}

TEST(ToneCurve, Inversion) {
  struct Case {
    std::vector<float> table;
    float y;
    float x;
  } cases[] = {
      {{0, 0, 0, 0.5f, 1}, 0.0f, 0.5f},
      {{0, 0, 0, 0.5f, 1}, -1.0f, 0.5f},
      {{0, 0, 0, 0.5f, 1}, 1.0f, 1.0f},
      {{0, 0.5f, 1, 1, 1}, 1.0f, 0.5f},
      {{0, 0.5f, 1, 1, 1}, 3.0f, 0.5f},
      {{1, 0.5f, 0}, 0.75f, 0.25f},
      {{1, 0.5f, 0}, 2.0f, 0.0f},
      {{1, 0.5f, 0}, -1.0f, 1.0f},
      {{0, 0.5f, 0.5f, 1}, 0.5f, 1.0f / 3.0f},
      {{0, 0.5f, 0.5f, 1}, 0.4f, 0.8f / 3.0f},
      {{0.2f, 0.2f, 0.2f}, 0.2f, 1.0f},
      {{0.2f, 0.2f, 0.2f}, 0.1f, 1.0f},
      {{0.2f, 0.2f, 0.2f}, 0.3f, 0.0f},
      {{0, 1, 0.5f, 1}, 0.75f, 0.25f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(curve::table_inverse(c.table, c.y), c.x) << c.y;
    EXPECT_FLOAT_EQ(static_cast<float>(curve::table(c.table).eval_inverse64(c.y)), c.x);
  }
  EXPECT_EQ(curve::table({0.3f}).eval_inverse64(0.1), static_cast<double>(0.1f));

  EXPECT_DOUBLE_EQ(curve::gamma(2.2).eval_inverse64(-0.5), -std::pow(0.5, 1 / 2.2));
  EXPECT_EQ(curve::gamma(0.0).eval_inverse64(0.3), 0.3);
  // Without a closed form the inverse is a bisection on 0..1.
  curve::Curve flat = curve::parametric(1, {2, 0, 0.5, 0, 0, 0, 0});
  double x = flat.eval_inverse64(0.5);
  EXPECT_GE(x, 0.0);
  EXPECT_LE(x, 1.0);
  curve::Curve srgb = curve::srgb_trc();
  for (double v : {0.001, 0.03, 0.2, 0.9}) {
    EXPECT_NEAR(srgb.eval_inverse64(srgb.eval64(v)), v, 1e-12);
  }
  curve::Curve k4 = curve::parametric(4, {2.2, 0.9, 0.1, 0.2, 0.1, 0.05, 0.01});
  for (double v : {0.05, 0.5}) {
    EXPECT_NEAR(k4.eval_inverse64(k4.eval64(v)), v, 1e-12);
  }
}

TEST(ToneCurve, IdentityAndSampling) {
  std::vector<float> ramp(256);
  for (int i = 0; i < 256; ++i) {
    ramp[i] = static_cast<float>(i / 255.0);
  }
  auto perturbed = [&](float d) {
    auto t = ramp;
    t[100] += d;
    return curve::table(t);
  };
  EXPECT_TRUE(perturbed(1e-5f).is_identity());
  EXPECT_FALSE(perturbed(2e-5f).is_identity());
  EXPECT_TRUE(curve::gamma(1.0).is_identity());
  EXPECT_FALSE(curve::parametric(3, {1, 1, 0, 1, 0, 0, 0}).is_identity());
  EXPECT_EQ(curve::gamma(2.0).sample(3), (std::vector<float>{0.0f, 0.25f, 1.0f}));
}

TEST(ContentHash, SipHash13WithZeroKeys) {
  std::vector<std::uint8_t> abc = {'a', 'b', 'c'};
  EXPECT_EQ(static_cast<std::int64_t>(siphash13(abc)), -4594863902769663758LL);
  std::string_view longer = "0123456789abcdefX";
  EXPECT_EQ(static_cast<std::int64_t>(
                siphash13({reinterpret_cast<const std::uint8_t*>(longer.data()), longer.size()})),
            5562423908738683027LL);
}

}  // namespace
}  // namespace ostrel::cms
