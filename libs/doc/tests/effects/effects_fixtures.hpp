// Sample effect records and reading helpers shared by the effect-model tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/writer.hpp"
#include "doc/effects/effect.hpp"

namespace effects_fixtures {

namespace fx = ostrel::doc::effects;
namespace json = ostrel::base::json;
using ostrel::color::Color;
using ostrel::color::blend::BlendMode;

// The reader's message for text that must not read as T.
template <class T>
std::string read_error(std::string_view text) {
  auto result = json::from_text<T>(text);
  EXPECT_FALSE(result.has_value()) << text;
  return result ? std::string() : result.error().message;
}

// Writes compactly and reads back.
template <class T>
T round_trip(const T& value) {
  auto text = json::to_text(value);
  EXPECT_TRUE(text.has_value());
  auto back = json::from_text<T>(text.value_or(""));
  EXPECT_TRUE(back.has_value()) << text.value_or("") << " " << (back ? "" : back.error().message);
  return back.value_or(T{});
}

inline fx::CustomContour cone() {
  return {"Cone", {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}}, {false, true, false}};
}

inline fx::Shadow drop_shadow() {
  return {fx::FxCommon::make(BlendMode::Multiply, 0.75f),
          Color::rgb(0, 0, 0),
          120.0f,
          true,
          5.0f,
          0.0f,
          5.0f,
          fx::LinearContour{},
          false,
          0.0f,
          true};
}

inline fx::Glow outer_glow() {
  return {fx::FxCommon::make(BlendMode::Screen, 0.75f),
          fx::FxPaint(Color::rgb(1, 1, 190.0f / 255.0f)),
          fx::GlowTechnique::Softer,
          0.0f,
          5.0f,
          fx::LinearContour{},
          false,
          0.5f,
          0.0f,
          0.0f,
          fx::GlowSource::Edge};
}

inline fx::Satin satin() {
  return {fx::FxCommon::make(BlendMode::Multiply, 0.5f),
          Color::rgb(0, 0, 0),
          19.0f,
          11.0f,
          14.0f,
          fx::Contour(cone()),
          true,
          true};
}

inline fx::StrokeFx stroke() {
  return {fx::FxCommon::make(BlendMode::Normal, 1.0f), 3.0f, fx::StrokePosition::Outside,
          fx::FxPaint(Color::rgb(1, 0, 0)), false};
}

inline fx::Bevel bevel() {
  fx::Bevel b;
  b.enabled = true;
  b.style = fx::BevelStyle::InnerBevel;
  b.technique = fx::BevelTechnique::Smooth;
  b.depth = 1.0f;
  b.up = true;
  b.size = 5.0f;
  b.soften = 0.0f;
  b.angle = 120.0f;
  b.altitude = 30.0f;
  b.use_global_light = true;
  b.gloss_contour = fx::LinearContour{};
  b.gloss_anti_alias = false;
  b.highlight = fx::FxCommon::make(BlendMode::Screen, 0.75f);
  b.highlight_color = Color::rgb(1, 1, 1);
  b.shadow = fx::FxCommon::make(BlendMode::Multiply, 0.75f);
  b.shadow_color = Color::rgb(0, 0, 0);
  return b;
}

}  // namespace effects_fixtures
