// Warp styles: the four texts, presets and the picking list, forgiving parsing, strict JSON.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/json/writer.hpp"
#include "format/finite.hpp"
#include "geom/warp/style.hpp"

using ostrel::geom::warp::WarpStyle;
namespace warp = ostrel::geom::warp;
namespace json = ostrel::base::json;

namespace {

TEST(WarpStyle, TextsFollowTheVariantName) {
  std::set<std::string> seen;
  for (std::size_t i = 0; i < warp::WARP_STYLE_COUNT; ++i) {
    auto style = static_cast<WarpStyle>(i);
    std::string variant(warp::variant_name(style));
    std::string id(warp::id(style));
    ASSERT_FALSE(variant.empty());
    EXPECT_EQ(warp::psd_name(style), "warp" + variant);
    EXPECT_EQ(id[0], variant[0] - 'A' + 'a');
    EXPECT_EQ(id.substr(1), variant.substr(1));
    EXPECT_TRUE(seen.insert(id).second);
  }
  EXPECT_EQ(warp::label(WarpStyle::ArcLower), "Arc Lower");
  EXPECT_EQ(warp::label(WarpStyle::ShellUpper), "Shell Upper");
  EXPECT_EQ(warp::label(WarpStyle::Fisheye), "Fisheye");
  EXPECT_EQ(warp::id(WarpStyle::Cylinder), "cylinder");
}

TEST(WarpStyle, PresetsAndPickingList) {
  for (std::size_t i = 0; i < warp::WARP_STYLE_COUNT; ++i) {
    auto style = static_cast<WarpStyle>(i);
    bool expected =
        style != WarpStyle::None && style != WarpStyle::Custom && style != WarpStyle::Cylinder;
    EXPECT_EQ(warp::is_preset(style), expected) << style;
  }
  auto all = warp::all_warp_styles();
  EXPECT_EQ(all.size(), 17u);
  EXPECT_EQ(all.front(), WarpStyle::None);
  EXPECT_EQ(all[1], WarpStyle::Custom);
  EXPECT_EQ(all.back(), WarpStyle::Twist);
}

TEST(WarpStyle, ParseForgives) {
  struct Case {
    std::string text;
    std::optional<WarpStyle> style;
  };
  const Case cases[] = {
      {"Arc Lower", WarpStyle::ArcLower},
      {"ARCLOWER", WarpStyle::ArcLower},
      {"warparclower", WarpStyle::ArcLower},
      {"WarpArcLower", WarpStyle::ArcLower},
      {"warp arc", WarpStyle::Arc},
      {"fish eye", WarpStyle::Fisheye},
      {" shell upper ", WarpStyle::ShellUpper},
      {"Fish", WarpStyle::Fish},
      {"none", WarpStyle::None},
      {"cylinder", WarpStyle::Cylinder},
      {"warpCylinder", WarpStyle::Cylinder},
      {"arc\u00a0lower", WarpStyle::ArcLower},
      {"arc\u3000lower\t\n", WarpStyle::ArcLower},
      {"\u2028a\u205frc\u1680", WarpStyle::Arc},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"warp", std::nullopt},
      {"arc-lower", std::nullopt},
      {"arc_lower", std::nullopt},
      {"ArcLwr", std::nullopt},
      {"\uff41\uff52\uff43", std::nullopt},  // full-width letters are not folded
      {"arc\xc2", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(warp::parse_warp_style(c.text), c.style) << c.text;
  }
}

TEST(WarpStyle, StrictJson) {
  for (std::size_t i = 0; i < warp::WARP_STYLE_COUNT; ++i) {
    auto style = static_cast<WarpStyle>(i);
    auto text = json::to_text(style).value();
    EXPECT_EQ(text, "\"" + std::string(warp::id(style)) + "\"");
    EXPECT_EQ(json::from_text<WarpStyle>(text).value(), style);
  }
  EXPECT_EQ(json::from_text<WarpStyle>(R"({"arc":null})").value(), WarpStyle::Arc);
  const std::string list =
      "expected one of `none`, `custom`, `arc`, `arcLower`, `arcUpper`, `arch`, `bulge`, "
      "`shellLower`, `shellUpper`, `flag`, `wave`, `fish`, `rise`, `fisheye`, `inflate`, "
      "`squeeze`, `twist`, `cylinder`";
  for (const char* refused : {"ArcLower", "Arc Lower", "warpArcLower", "ARCLOWER"}) {
    auto r = json::from_text<WarpStyle>("\"" + std::string(refused) + "\"");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "unknown variant `" + std::string(refused) + "`, " + list);
  }
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"2", "invalid type: integer `2`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {"[\"arc\"]", "invalid type: sequence, expected string or map"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"arc":null,"flag":null})", "invalid value: map, expected map with a single key"},
      {R"({"arc":0})", "invalid type: integer `0`, expected unit"},
  };
  for (const auto& c : cases) {
    auto r = json::from_text<WarpStyle>(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
  }
  EXPECT_TRUE(ostrel::format::finite::check(WarpStyle::Twist));
}

}  // namespace
