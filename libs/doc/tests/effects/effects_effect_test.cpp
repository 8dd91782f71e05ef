// One layer effect and effect lists: kinds, switches, colour modes and the saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects_fixtures.hpp"
#include "format/finite.hpp"

using namespace effects_fixtures;
using fx::Effect;
using fx::EffectKind;

namespace {

const std::string COMMON = R"({"enabled":true,"blend":"Normal","opacity":1.0})";
const std::string RED = R"({"mode":"Rgb","c":[1.0,0.0,0.0,0.0],"alpha":1.0})";

fx::GradientOverlay gradient_overlay() {
  fx::GradientOverlay g{fx::FxCommon::make(BlendMode::Normal, 1.0f), fx::Gradient{}, true, {}};
  return g;
}

// One effect of every kind, in kind order.
std::vector<Effect> every_kind() {
  auto inner = drop_shadow();
  inner.knocks_out = false;
  auto inner_glow = outer_glow();
  inner_glow.source = fx::GlowSource::Center;
  inner_glow.paint = fx::Gradient{};
  auto baked = gradient_overlay();
  baked.interpolation = fx::GradientInterpolation{"smooth", 80.0f, {{0.0f, Color::rgb(1, 0, 0)}}};
  return {fx::make_effect<EffectKind::DropShadow>(drop_shadow()),
          fx::make_effect<EffectKind::InnerShadow>(inner),
          fx::make_effect<EffectKind::OuterGlow>(outer_glow()),
          fx::make_effect<EffectKind::InnerGlow>(inner_glow),
          fx::make_effect<EffectKind::Stroke>(stroke()),
          fx::make_effect<EffectKind::ColorOverlay>(
              {fx::FxCommon::make(BlendMode::Normal, 1.0f), Color::rgb(1, 0, 0)}),
          fx::make_effect<EffectKind::GradientOverlay>(baked),
          fx::make_effect<EffectKind::PatternOverlay>({fx::FxCommon::make(BlendMode::Overlay, 0.5f),
                                                       "Bubbles",
                                                       "b-1",
                                                       0.5f,
                                                       15.0f,
                                                       false,
                                                       {2.0f, 3.0f}}),
          fx::make_effect<EffectKind::Satin>(satin()),
          fx::make_effect<EffectKind::BevelEmboss>(bevel())};
}

TEST(Effect, KindsLabelsAndInstances) {
  const auto all = every_kind();
  const std::string_view labels[] = {
      "Drop Shadow",   "Inner Shadow",     "Outer Glow",      "Inner Glow", "Stroke",
      "Color Overlay", "Gradient Overlay", "Pattern Overlay", "Satin",      "Bevel & Emboss"};
  const std::string_view names[] = {
      "DropShadow",   "InnerShadow",     "OuterGlow",      "InnerGlow", "Stroke",
      "ColorOverlay", "GradientOverlay", "PatternOverlay", "Satin",     "BevelEmboss"};
  const bool several[] = {true, true, false, false, true, true, true, false, false, false};
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(fx::kind(all[i])), i);
    EXPECT_EQ(fx::label(all[i]), labels[i]);
    EXPECT_EQ(fx::name(fx::kind(all[i])), names[i]);
    EXPECT_EQ(fx::allows_several(fx::kind(all[i])), several[i]) << names[i];
  }
}

TEST(Effect, SwitchIsTheCommonBlockOrTheBevelsOwn) {
  auto overlay = every_kind()[5];
  fx::set_enabled(overlay, false);
  EXPECT_FALSE(fx::enabled(overlay));
  auto cleared = fx::get_if<EffectKind::ColorOverlay>(overlay);
  EXPECT_EQ(*cleared, (fx::ColorOverlay{{false, BlendMode::Normal, 1.0f}, Color::rgb(1, 0, 0)}));

  auto b = bevel();
  b.highlight.enabled = false;
  auto effect = fx::make_effect<EffectKind::BevelEmboss>(b);
  EXPECT_TRUE(fx::enabled(effect));
  fx::set_enabled(effect, false);
  EXPECT_FALSE(fx::enabled(effect));
  const auto* held = fx::get_if<EffectKind::BevelEmboss>(effect);
  EXPECT_FALSE(held->highlight.enabled);
  EXPECT_TRUE(held->shadow.enabled);
}

TEST(Effect, InModeConvertsEveryColourItHolds) {
  using ostrel::color::ColorMode;
  auto all = every_kind();
  auto cmyk = [](const Color& c) { return c.mode == ColorMode::Cmyk; };
  auto gradient = fx::in_mode(all[6], ColorMode::Cmyk);
  const auto* g = fx::get_if<EffectKind::GradientOverlay>(gradient);
  for (const auto& stop : g->gradient.stops) {
    EXPECT_TRUE(cmyk(stop.second));
  }
  EXPECT_TRUE(cmyk(g->interpolation->stops[0].second));
  EXPECT_EQ(g->gradient.stops[1].first, 1.0f);

  auto b = fx::get_if<EffectKind::BevelEmboss>(all[9]);
  auto converted = fx::in_mode(all[9], ColorMode::Cmyk);
  const auto* cb = fx::get_if<EffectKind::BevelEmboss>(converted);
  EXPECT_TRUE(cmyk(cb->highlight_color) && cmyk(cb->shadow_color));
  EXPECT_EQ(cb->highlight, b->highlight);
  EXPECT_TRUE(
      cmyk(fx::get_if<EffectKind::DropShadow>(fx::in_mode(all[0], ColorMode::Cmyk))->color));

  // Patterns hold no colour: a pattern overlay and a glow painted with a pattern stay as they are.
  EXPECT_EQ(fx::in_mode(all[7], ColorMode::Cmyk), all[7]);
  auto glow = outer_glow();
  glow.paint = fx::PatternPaint{"A", "a", 1.0f};
  auto patterned = fx::make_effect<EffectKind::OuterGlow>(glow);
  EXPECT_EQ(fx::in_mode(patterned, ColorMode::Cmyk), patterned);
  // Converting to the mode a colour already has leaves it unchanged.
  EXPECT_EQ(fx::in_mode(all[5], ColorMode::Rgb), all[5]);
}

TEST(Effect, OverlaySavedForms) {
  EXPECT_EQ(json::to_text(every_kind()[5]).value(),
            R"({"ColorOverlay":{"common":)" + COMMON + R"(,"color":)" + RED + "}}");
  const auto plain = fx::make_effect<EffectKind::GradientOverlay>(gradient_overlay());
  auto text = json::to_text(plain).value();
  EXPECT_TRUE(text.ends_with(R"(,"dither":true}})")) << text;
  EXPECT_EQ(json::from_text<Effect>(text).value(), plain);
  text.insert(text.size() - 2, R"(,"interpolation":null)");
  EXPECT_EQ(json::from_text<Effect>(text).value(), plain);
  EXPECT_EQ(json::to_text(every_kind()[7]).value(),
            R"({"PatternOverlay":{"common":{"enabled":true,"blend":"Overlay","opacity":0.5},)"
            R"("name":"Bubbles","id":"b-1","scale":0.5,"angle":15.0,"link":false,)"
            R"("phase":[2.0,3.0]}})");

  const auto defaults = fx::make_effect<EffectKind::PatternOverlay>(
      {fx::FxCommon::make(BlendMode::Normal, 1.0f), "P", "p", 2.0f, 0.0f, true, {0.0f, 0.0f}});
  EXPECT_EQ(json::from_text<Effect>(R"({"PatternOverlay":{"common":)" + COMMON +
                                    R"(,"name":"P","id":"p","scale":2}})")
                .value(),
            defaults);
  // The array form of overlay content, with its trailing defaults.
  EXPECT_EQ(json::from_text<Effect>(R"({"PatternOverlay":[)" + COMMON + R"(,"P","p",2]})").value(),
            defaults);
  EXPECT_EQ(json::from_text<Effect>(R"({"ColorOverlay":{"version":{"a":[1,{}]},"common":)" +
                                    COMMON + R"(,"color":)" + RED + "}}")
                .value(),
            every_kind()[5]);
}

TEST(Effect, Refusals) {
  const std::string ten =
      "expected one of `DropShadow`, `InnerShadow`, `OuterGlow`, `InnerGlow`, `Stroke`, "
      "`ColorOverlay`, `GradientOverlay`, `PatternOverlay`, `Satin`, `BevelEmboss`";
  const std::string colour = R"({"common":)" + COMMON + R"(,"color":)" + RED + "}";
  const std::string satin_text = json::to_text(satin()).value();
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {R"({"ColorOverlay":)" + colour + R"(,"Satin":)" + satin_text + "}",
       "invalid value: map, expected map with a single key"},
      {"{}", "invalid value: map, expected map with a single key"},
      {R"("DropShadow")", "invalid type: unit variant, expected newtype variant"},
      {R"("ColorOverlay")", "invalid type: unit variant, expected struct variant"},
      {R"("dropShadow")", "unknown variant `dropShadow`, " + ten},
      {R"({"colorOverlay":)" + colour + "}", "unknown variant `colorOverlay`, " + ten},
      {"[]", "invalid type: sequence, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {R"({"DropShadow":null})", "invalid type: null, expected struct Shadow"},
      {R"({"ColorOverlay":7})", "invalid type: integer `7`, expected struct variant"},
      {R"({"ColorOverlay":{"common":)" + COMMON + "}}", "missing field `color`"},
      {R"({"ColorOverlay":{"common":)" + COMMON + R"(,"color":)" + RED + R"(,"color":)" + RED +
           "}}",
       "duplicate field `color`"},
      {R"({"PatternOverlay":{"common":)" + COMMON + R"(,"name":"P","id":"p"}})",
       "missing field `scale`"},
      {R"({"PatternOverlay":{"common":)" + COMMON +
           R"(,"name":"P","id":"p","scale":1,"phase":[1]}})",
       "invalid length 1, expected a tuple of size 2"},
      {R"({"GradientOverlay":[)" + COMMON + "]}",
       "invalid length 1, expected struct variant Effect::GradientOverlay with 4 elements"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_error<Effect>(c.text), c.message) << c.text;
  }
}

TEST(EffectList, KeepsOrderAndFailsAsAWhole) {
  const auto all = every_kind();
  const auto text = json::to_text(all).value();
  EXPECT_EQ(json::from_text<std::vector<Effect>>(text).value(), all);
  EXPECT_EQ(json::to_text(std::vector<Effect>{}).value(), "[]");
  // The in-memory value holds sorted keys and reads back the same.
  auto value = json::to_value(all).value();
  EXPECT_EQ(value[4]["Stroke"].begin().key(), "common");
  EXPECT_EQ(json::from_value<std::vector<Effect>>(value).value(), all);

  const std::string list = "[" + json::to_text(all[0]).value() + R"(,{"Satin":{}},)" +
                           json::to_text(all[4]).value() + "]";
  EXPECT_EQ(read_error<std::vector<Effect>>(list), "missing field `common`");
}

TEST(EffectList, NonFiniteNumbersAreFoundByPath) {
  auto all = every_kind();
  fx::get_if<EffectKind::ColorOverlay>(all[5])->common.opacity = NAN;
  EXPECT_EQ(ostrel::format::finite::check(all).error().text, "[5].ColorOverlay.common.opacity");
  EXPECT_EQ(json::to_value(all).value()[5]["ColorOverlay"]["common"]["opacity"], nullptr);
  all = every_kind();
  fx::get_if<EffectKind::InnerShadow>(all[1])->noise = NAN;
  EXPECT_EQ(ostrel::format::finite::check(all[1]).error().text, "InnerShadow.noise");
  all = every_kind();
  std::get<fx::Gradient>(fx::get_if<EffectKind::InnerGlow>(all[3])->paint).scale = INFINITY;
  EXPECT_EQ(ostrel::format::finite::check(all).error().text, "[3].InnerGlow.paint.Gradient.scale");
  // An absent interpolation is passed over as the writer leaves it out.
  all = every_kind();
  fx::get_if<EffectKind::GradientOverlay>(all[6])->interpolation.reset();
  EXPECT_TRUE(ostrel::format::finite::check(all).has_value());
}

}  // namespace
