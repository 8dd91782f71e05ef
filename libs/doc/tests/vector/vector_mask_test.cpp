// Vector masks and clipping paths: construction defaults and the saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "doc/tests/adjust/json_case.hpp"
#include "doc/vector/mask.hpp"
#include "format/finite.hpp"

namespace {

using namespace ostrel::doc::vector;
using namespace ostrel::doc::testing;

constexpr std::string_view EMPTY_PATH = R"({"subpaths": []})";

std::string mask_text(std::string_view keys_after_path) {
  return std::string(R"({"path": )") + std::string(EMPTY_PATH) + std::string(keys_after_path) + "}";
}

TEST(VectorMask, NewMaskDefaults) {
  VectorMask mask{Path{}};
  EXPECT_TRUE(mask.path.is_empty());
  EXPECT_TRUE(mask.enabled);
  EXPECT_TRUE(mask.linked);
  EXPECT_EQ(mask.density, 1.0f);
  EXPECT_EQ(mask.feather, 0.0f);
  EXPECT_EQ(compact(mask),
            R"({"path":{"subpaths":[],"fill_rule":"NonZero","inverted":false},"enabled":true,)"
            R"("linked":true,"density":1.0,"feather":0.0})");
}

TEST(VectorMask, JsonForm) {
  EXPECT_EQ(read_ok<VectorMask>(mask_text(
                R"(, "enabled": false, "linked": true, "density": 0.5, "feather": 2, "x": [1])")),
            (VectorMask{Path{}, false, true, 0.5f, 2.0f}));
  EXPECT_EQ(read_ok<VectorMask>(R"([{"subpaths": []}, true, false, 1, 0])"),
            (VectorMask{Path{}, true, false, 1.0f, 0.0f}));
  EXPECT_EQ(read_ok<ClippingPath>(R"({"name": "Path 1", "flatness": 0})"),
            (ClippingPath{"Path 1", 0.0f}));
  EXPECT_EQ(read_ok<ClippingPath>(R"(["Path 2", 4.5])"), (ClippingPath{"Path 2", 4.5f}));
  EXPECT_EQ(compact(ClippingPath{"a", 0.2f}), R"({"name":"a","flatness":0.2})");
  // As an optional member: null is absence, and absence writes null.
  EXPECT_EQ(read_ok<std::optional<VectorMask>>("null"), std::nullopt);
  EXPECT_EQ(compact(std::optional<VectorMask>()), "null");

  expect_errors<VectorMask>({
      {mask_text(R"(, "enabled": true, "linked": true, "density": 1)"), "missing field `feather`"},
      {mask_text(R"(, "linked": true, "density": 1, "feather": 0)"), "missing field `enabled`"},
      {R"({"enabled": true, "linked": true, "density": 1, "feather": 0})", "missing field `path`"},
      {R"([{"subpaths": []}, true, false, 1])",
       "invalid length 4, expected struct VectorMask with 5 elements"},
      {R"([{"subpaths": []}, true, false, 1, 0, 0])",
       "invalid length 6, expected fewer elements in array"},
      {mask_text(R"(, "enabled": 1, "linked": true, "density": 1, "feather": 0)"),
       "invalid type: integer `1`, expected a boolean"},
      {R"("mask")", "invalid type: string \"mask\", expected struct VectorMask"},
  });
  expect_errors<ClippingPath>({
      {R"({"name": "Path 1"})", "missing field `flatness`"},
      {R"(["Path 1"])", "invalid length 1, expected struct ClippingPath with 2 elements"},
      {"true", "invalid type: boolean `true`, expected struct ClippingPath"},
  });
}

TEST(VectorMask, FinitenessWalk) {
  VectorMask mask{Path{{Subpath{false, {Knot::corner(1, 2)}}}}};
  mask.density = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(ostrel::format::finite::check(mask).error().text, "density");
  mask.path.subpaths[0].knots[0].in_ctrl.x = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ostrel::format::finite::check(mask).error().text,
            "path.subpaths[0].knots[0].in_ctrl.x");
  EXPECT_EQ(
      ostrel::format::finite::check(ClippingPath{"p", -std::numeric_limits<float>::infinity()})
          .error()
          .text,
      "flatness");
}

}  // namespace
