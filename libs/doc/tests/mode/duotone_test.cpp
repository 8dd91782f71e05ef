// Duotone inks: density curves, rendering of grey values, the display gradient and JSON forms.
#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "doc/mode/duotone.hpp"

namespace json = ostrel::base::json;
using namespace ostrel::doc::mode;
using ostrel::doc::adjust::CurvePoint;
using Rgb = std::array<float, 3>;

namespace {

TEST(DuotoneInk, Density) {
  DuotoneInk black("Black", {0, 0, 0});
  EXPECT_EQ(black.curve, (std::vector<CurvePoint>{{0, 0}, {1, 1}}));
  EXPECT_EQ(black, DuotoneInk("Black", {0, 0, 0}));
  struct Case {
    std::vector<CurvePoint> curve;
    float coverage;
    float density;
  };
  const Case cases[] = {
      {{{0, 0}, {1, 1}}, 0.25f, 0.25f},
      {{{0, 0}, {1, 1}}, -1.0f, 0.0f},
      {{{0, 0}, {1, 1}}, 2.0f, 1.0f},
      {{}, 0.4f, 0.4f},
      {{}, 3.0f, 1.0f},
      {{{0.3f, 0.8f}}, 0.0f, 0.8f},
      {{{0.3f, 0.8f}}, 1.0f, 0.8f},
      // The first segment that ends at 0.5 wins; beyond it the last segment interpolates.
      {{{0, 0.2f}, {0.5f, 0.5f}, {0.5f, 0.9f}, {1, 1}}, 0.5f, 0.5f},
      {{{0, 0.2f}, {0.5f, 0.5f}, {0.5f, 0.9f}, {1, 1}}, 0.75f, 0.9f + 0.25f * 0.1f / 0.5f},
      {{{0.2f, 0.3f}, {0.6f, 0.5f}}, 0.1f, 0.3f},
      {{{0.2f, 0.3f}, {0.6f, 0.5f}}, 0.9f, 0.5f},
  };
  for (const Case& c : cases) {
    DuotoneInk ink;
    ink.curve = c.curve;
    EXPECT_FLOAT_EQ(ink.density(c.coverage), c.density) << c.coverage;
  }
}

TEST(Duotone, Render) {
  Duotone none;
  EXPECT_EQ(none.render(0.3f), (Rgb{1, 1, 1}));
  Duotone one{{DuotoneInk("Black", {0, 0, 0})}, std::nullopt};
  EXPECT_EQ(one.render(0.0f), (Rgb{0, 0, 0}));
  EXPECT_EQ(one.render(1.0f), (Rgb{1, 1, 1}));
  EXPECT_EQ(one.render(0.25f), (Rgb{0.25f, 0.25f, 0.25f}));
  EXPECT_EQ(one.render(-3.0f), one.render(0.0f));
  EXPECT_EQ(one.render(7.0f), one.render(1.0f));
  Duotone two{{DuotoneInk("Black", {0, 0, 0}), DuotoneInk("Red", {1, 0, 0})}, std::nullopt};
  EXPECT_EQ(two.render(0.5f), (Rgb{0.5f, 0.25f, 0.25f}));
}

TEST(Duotone, DisplayAdjustment) {
  for (const Duotone& d : {Duotone{}, Duotone{{DuotoneInk("Black", {0, 0, 0})}, std::nullopt}}) {
    auto adjustment = d.display_adjustment();
    const auto& map = std::get<ostrel::doc::adjust::GradientMap>(adjustment.value);
    ASSERT_EQ(map.stops.size(), 33u);
    EXPECT_FALSE(map.reverse);
    EXPECT_FALSE(map.dither);
    for (std::size_t i = 0; i < 33; ++i) {
      const float position = static_cast<float>(i) / 32.0f;
      EXPECT_EQ(map.stops[i].first, position);
      EXPECT_EQ(map.stops[i].second, d.render(position));
    }
  }
  auto white = Duotone{}.display_adjustment();
  EXPECT_EQ(std::get<ostrel::doc::adjust::GradientMap>(white.value).stops[0].second,
            (Rgb{1, 1, 1}));
}

TEST(Duotone, JsonForms) {
  EXPECT_EQ(json::from_text<Duotone>(R"({"inks":[]})").value(), Duotone{});
  EXPECT_EQ(json::to_text(Duotone{}).value(), R"({"inks":[],"psd_raw":null})");
  Duotone d{{DuotoneInk("Black", {0, 0, 0.5f})}, ostrel::doc::SharedBytes({1, 255})};
  auto text = json::to_text(d).value();
  EXPECT_EQ(
      text,
      R"({"inks":[{"name":"Black","color":[0.0,0.0,0.5],"curve":[{"input":0.0,"output":0.0},{"input":1.0,"output":1.0}]}],"psd_raw":[1,255]})");
  EXPECT_EQ(json::from_text<Duotone>(text).value(), d);

  struct Bad {
    const char* text;
    const char* message;
  };
  const Bad cases[] = {
      {R"({"inks":[{"name":"Black","color":[0,0,0]}]})", "missing field `curve`"},
      {R"({"inks":[["Black",[0,0,0]]]})",
       "invalid length 2, expected struct DuotoneInk with 3 elements"},
      {R"({"inks":[],"psd_raw":[256]})", "invalid value: integer `256`, expected u8"},
      {R"({"psd_raw":null})", "missing field `inks`"},
      {"[]", "invalid length 0, expected struct Duotone with 2 elements"},
      {"1", "invalid type: integer `1`, expected struct Duotone"},
  };
  for (const Bad& bad : cases) {
    auto result = json::from_text<Duotone>(bad.text);
    ASSERT_FALSE(result.has_value()) << bad.text;
    EXPECT_EQ(result.error().message, bad.message) << bad.text;
  }
}

}  // namespace
