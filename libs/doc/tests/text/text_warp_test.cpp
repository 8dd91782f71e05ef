// Text warp record: saved form, reading rules, equality and the finiteness check.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/text/engine.hpp"
#include "doc/text/text_warp.hpp"
#include "format/finite.hpp"
#include "text_test_util.hpp"

namespace {

using namespace ostrel::doc::text;
using text_test::read;
using text_test::read_error;
using text_test::write;

constexpr const char* ARC =
    R"({"style":"warpArc","value":50.0,"horizontal_distortion":0.0,"vertical_distortion":0.0,)"
    R"("horizontal":true})";

TEST(TextWarpRecord, SavedForm) {
  const TextWarp arc{"warpArc", 50, 0, 0, true};
  EXPECT_EQ(write(arc), ARC);
  EXPECT_EQ(read<TextWarp>(ARC), arc);
  EXPECT_EQ(read<TextWarp>(R"({"style":"warpArc","value":50,"horizontal_distortion":0,)"
                           R"("vertical_distortion":0,"horizontal":true,"mesh":[1,2]})"),
            arc);
  EXPECT_EQ(read<TextWarp>(R"(["warpFlag",-30,10,0,false])"),
            (TextWarp{"warpFlag", -30, 10, 0, false}));
  // Out-of-range numbers and unknown style names stay as they are.
  const TextWarp odd{"arc", 250, -0.5f, 1e-3f, false};
  EXPECT_EQ(read<TextWarp>(write(odd)), odd);
}

TEST(TextWarpRecord, ReadingErrors) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"{}", "missing field `style`"},
      {R"({"style":"warpArc","value":1,"horizontal_distortion":0,"vertical_distortion":0})",
       "missing field `horizontal`"},
      {R"({"horizontal":true,"value":1})", "missing field `style`"},
      {R"(["warpFlag",-30])", "invalid length 2, expected struct TextWarp with 5 elements"},
      {R"(["warpFlag",-30,0,0,true,1])", "invalid length 6, expected fewer elements in array"},
      {R"({"style":1,"value":0,"horizontal_distortion":0,"vertical_distortion":0,)"
       R"("horizontal":true})",
       "invalid type: integer `1`, expected a string"},
      {R"({"style":"warpArc","style":"warpArc"})", "duplicate field `style`"},
      {R"("warpArc")", "invalid type: string \"warpArc\", expected struct TextWarp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<TextWarp>(c.text), c.message) << c.text;
  }
}

TEST(TextWarpRecord, EqualityAndFiniteness) {
  EXPECT_EQ((TextWarp{"warpWave", 10, 0.0f, 0, true}), (TextWarp{"warpWave", 10, -0.0f, 0, true}));
  const TextWarp nan{"warpWave", std::numeric_limits<float>::quiet_NaN(), 0, 0, true};
  EXPECT_NE(nan, nan);
  EXPECT_NE((TextWarp{"warpWave", 10, 0, 0, true}), (TextWarp{"warpwave", 10, 0, 0, true}));
  EXPECT_EQ(ostrel::format::finite::check(nan).error().text, "value");
  EXPECT_EQ(ostrel::format::finite::check(TextWarp{"warpArc", 0, 0, -INFINITY, true}).error().text,
            "vertical_distortion");
}

TEST(TextWarpDeform, OnlyTheFifteenPresetNamesDeform) {
  using ostrel::geom::warp::WarpStyle;
  struct Case {
    const char* style;
    std::optional<WarpStyle> preset;
  };
  const Case cases[] = {
      {"warpArc", WarpStyle::Arc},
      {"warpTwist", WarpStyle::Twist},
      {"warpFisheye", WarpStyle::Fisheye},
      {"arc", std::nullopt},
      {"warparc", std::nullopt},
      {"warp Arc", std::nullopt},
      {"Arc", std::nullopt},
      {"warpNone", std::nullopt},
      {"warpCustom", std::nullopt},
      {"warpCylinder", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(preset_style(TextWarp{c.style, 50, 0, 0, true}), c.preset) << c.style;
  }
}

TEST(TextWarpDeform, AmountsAndBounds) {
  const std::array<double, 4> box{0, 0, 200, 100};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(style_warp(TextWarp{"warpArc", 0, 0, -0.0f, true}, box).has_value());
  EXPECT_FALSE(style_warp(TextWarp{"warpArc", nan, INFINITY, 0, true}, box).has_value());
  EXPECT_FALSE(style_warp(TextWarp{"warpArc", 50, 0, 0, true}, {0, 0, 0, 100}).has_value());
  EXPECT_FALSE(style_warp(TextWarp{"arc", 50, 0, 0, true}, box).has_value());
  EXPECT_TRUE(style_warp(TextWarp{"warpArc", 0, 0, 5, true}, box).has_value());
  // A bend beyond 100 % draws like 100 %.
  auto over = style_warp(TextWarp{"warpFlag", 250, 0, 0, true}, box);
  auto full = style_warp(TextWarp{"warpFlag", 100, 0, 0, true}, box);
  ASSERT_TRUE(over && full);
  EXPECT_EQ(over->grid(), full->grid());
  // The axis decides which way the style acts.
  auto along = style_warp(TextWarp{"warpFlag", 40, 0, 0, true}, box);
  auto across = style_warp(TextWarp{"warpFlag", 40, 0, 0, false}, box);
  ASSERT_TRUE(along && across);
  EXPECT_NE(along->apply(50, 25).y, 25.0);
  EXPECT_EQ(along->apply(50, 25).x, 50.0);
  EXPECT_NE(across->apply(50, 25).x, 50.0);
  EXPECT_EQ(across->apply(50, 25).y, 25.0);
}

class FixedBounds : public TextEngine {
 public:
  explicit FixedBounds(std::optional<std::array<double, 4>> bounds) : bounds_(bounds) {}
  float shape_antialias_coverage(AntiAlias, float coverage) const override { return coverage; }
  std::optional<std::array<double, 4>> layout_bounds(const ostrel::doc::TextLayer&) const override {
    return bounds_;
  }

 private:
  std::optional<std::array<double, 4>> bounds_;
};

TEST(TextWarpDeform, LayoutDeform) {
  const FixedBounds laid_out(std::array<double, 4>{0, 0, 100, 20});
  const FixedBounds empty(std::nullopt);
  ostrel::doc::TextLayer layer;
  layer.text = "Wave";
  EXPECT_TRUE(std::holds_alternative<Undeformed>(layout_deform(layer, laid_out)));
  layer.warp = TextWarp{"warpWave", 30, 0, 0, true};
  EXPECT_TRUE(
      std::holds_alternative<ostrel::geom::warp::StyleWarp>(layout_deform(layer, laid_out)));
  EXPECT_TRUE(std::holds_alternative<Undeformed>(layout_deform(layer, empty)));
  layer.warp = TextWarp{"warpWave", 0, 0, 0, true};
  EXPECT_TRUE(std::holds_alternative<Undeformed>(layout_deform(layer, laid_out)));
  // Text on a path follows the path whatever its warp; area type is warped like any other.
  layer.warp = TextWarp{"warpWave", 30, 0, 0, true};
  namespace vector = ostrel::doc::vector;
  const vector::Subpath line{false, {vector::Knot::corner(0, 0), vector::Knot::corner(9, 0)}};
  layer.shape = PathText{line, 0, false};
  EXPECT_TRUE(std::holds_alternative<AlongPath>(layout_deform(layer, laid_out)));
  EXPECT_TRUE(std::holds_alternative<AlongPath>(layout_deform(layer, empty)));
  layer.shape = AreaText{vector::Path{{line}}};
  EXPECT_TRUE(
      std::holds_alternative<ostrel::geom::warp::StyleWarp>(layout_deform(layer, laid_out)));
}

}  // namespace
