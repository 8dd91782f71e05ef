// Layer-effect records: blend-if weights against a multiply-add over the same values, and an
// effect list's saved-form round trip against the JSON library's own round trip of the same text.
#include <cstddef>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "common/ratio.hpp"
#include "doc/blend_if/blend_if.hpp"
#include "doc/effects/effect.hpp"

namespace {

using ostrel::doc::blend_if::BlendRange;

constexpr std::size_t VALUES = std::size_t{1} << 24;

const std::vector<float>& channel_values() {
  static const std::vector<float> values = [] {
    std::vector<float> v(VALUES);
    for (std::size_t i = 0; i < VALUES; ++i) {
      v[i] = static_cast<float>((i * 2654435761u) % 25600u) / 100.0f;
    }
    return v;
  }();
  return values;
}

void BM_MultiplyAdd(benchmark::State& state) {
  const auto& in = channel_values();
  std::vector<float> out(in.size());
  // Loaded through volatile so the compiler cannot fold them into the loop.
  volatile float scale = 1.0f / 255.0f;
  volatile float bias = 0.25f;
  for (auto _ : state) {
    const float a = scale;
    const float b = bias;
    for (std::size_t i = 0; i < in.size(); ++i) {
      out[i] = in[i] * a + b;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void BM_BlendRangeWeight(benchmark::State& state) {
  const auto& in = channel_values();
  std::vector<float> out(in.size());
  BlendRange range{{50, 100}, {200, 250}};
  benchmark::DoNotOptimize(range);
  for (auto _ : state) {
    const BlendRange r = range;
    for (std::size_t i = 0; i < in.size(); ++i) {
      out[i] = r.weight(in[i]);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// The row form, as the compositor weighs a row of channel values at once.
void BM_BlendRangeWeights(benchmark::State& state) {
  const auto& in = channel_values();
  std::vector<float> out(in.size());
  const BlendRange range{{50, 100}, {200, 250}};
  for (auto _ : state) {
    range.weights(in, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// Unsplit and inverted ranges: the step points.
void BM_BlendRangeWeightsStep(benchmark::State& state) {
  const auto& in = channel_values();
  std::vector<float> out(in.size());
  const BlendRange range{{100, 100}, {240, 180}};
  for (auto _ : state) {
    range.weights(in, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

namespace fx = ostrel::doc::effects;
namespace json = ostrel::base::json;
using ostrel::color::Color;
using ostrel::color::blend::BlendMode;

// Ten effects of every kind, with contours, gradients and sub-effects filled in.
std::vector<fx::Effect> ten_effects() {
  const fx::CustomContour cone{"Cone", {{0, 0}, {0.5f, 1}, {1, 0}}, {false, true, false}};
  const fx::Shadow shadow{fx::FxCommon::make(BlendMode::Multiply, 0.75f),
                          Color::rgb(0, 0, 0),
                          120,
                          true,
                          5,
                          0,
                          5,
                          cone,
                          false,
                          0,
                          true};
  fx::Gradient gradient;
  gradient.opacity_stops = {{0.0f, 1.0f}, {1.0f, 0.25f}};
  const fx::Glow glow{fx::FxCommon::make(BlendMode::Screen, 0.75f),
                      gradient,
                      fx::GlowTechnique::Softer,
                      0,
                      5,
                      fx::LinearContour{},
                      false,
                      0.5f,
                      0,
                      0,
                      fx::GlowSource::Edge};
  const fx::StrokeFx stroke{fx::FxCommon::make(BlendMode::Normal, 1), 3, fx::StrokePosition::Center,
                            Color::rgb(1, 0, 0), false};
  const fx::Satin satin{fx::FxCommon::make(BlendMode::Multiply, 0.5f),
                        Color::rgb(0, 0, 0),
                        19,
                        11,
                        14,
                        cone,
                        true,
                        true};
  fx::Bevel bevel;
  bevel.gloss_contour = cone;
  bevel.highlight = fx::FxCommon::make(BlendMode::Screen, 0.75f);
  bevel.highlight_color = Color::rgb(1, 1, 1);
  bevel.shadow = fx::FxCommon::make(BlendMode::Multiply, 0.75f);
  bevel.contour = fx::BevelContour{};
  bevel.texture = fx::BevelTexture{"Bubbles", "b-1", 1, 1, false, true, {0, 0}};
  return {fx::make_effect<fx::EffectKind::DropShadow>(shadow),
          fx::make_effect<fx::EffectKind::InnerShadow>(shadow),
          fx::make_effect<fx::EffectKind::OuterGlow>(glow),
          fx::make_effect<fx::EffectKind::InnerGlow>(glow),
          fx::make_effect<fx::EffectKind::Stroke>(stroke),
          fx::make_effect<fx::EffectKind::ColorOverlay>(
              {fx::FxCommon::make(BlendMode::Normal, 1), Color::rgb(0, 0, 1)}),
          fx::make_effect<fx::EffectKind::GradientOverlay>(
              {fx::FxCommon::make(BlendMode::Normal, 1), gradient, false,
               fx::GradientInterpolation{"perceptual", 50, gradient.stops}}),
          fx::make_effect<fx::EffectKind::PatternOverlay>(
              {fx::FxCommon::make(BlendMode::Overlay, 1), "Bubbles", "b-1", 1, 0, true, {0, 0}}),
          fx::make_effect<fx::EffectKind::Satin>(satin),
          fx::make_effect<fx::EffectKind::BevelEmboss>(bevel)};
}

// Indented text, as the native manifest holds it.
void BM_EffectListRoundTripIndented(benchmark::State& state) {
  const auto effects = ten_effects();
  for (auto _ : state) {
    auto text = json::to_text(effects, json::Layout::Indented);
    auto back = json::from_text<std::vector<fx::Effect>>(*text);
    if (!back || *back != effects) {
      state.SkipWithError("round trip failed");
      break;
    }
    benchmark::DoNotOptimize(back);
  }
}

// Compact text, as presets and command parameters carry it.
void BM_EffectListRoundTripCompact(benchmark::State& state) {
  const auto effects = ten_effects();
  for (auto _ : state) {
    auto text = json::to_text(effects);
    auto back = json::from_text<std::vector<fx::Effect>>(*text);
    if (!back || *back != effects) {
      state.SkipWithError("round trip failed");
      break;
    }
    benchmark::DoNotOptimize(back);
  }
}

// In-memory JSON values, as the layer style dialog and command results hold them.
void BM_EffectListRoundTripValue(benchmark::State& state) {
  const auto effects = ten_effects();
  for (auto _ : state) {
    auto value = json::to_value(effects);
    auto back = json::from_value<std::vector<fx::Effect>>(*value);
    if (!back || *back != effects) {
      state.SkipWithError("round trip failed");
      break;
    }
    benchmark::DoNotOptimize(back);
  }
}

// The JSON library alone: parse the same compact text into a tree and print it again.
void BM_JsonTreeRoundTrip(benchmark::State& state) {
  const auto text = json::to_text(ten_effects()).value();
  for (auto _ : state) {
    auto tree = json::OrderedValue::parse(text);
    auto again = tree.dump();
    benchmark::DoNotOptimize(again);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

}  // namespace

BENCHMARK(BM_EffectListRoundTripValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectListRoundTripCompact)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EffectListRoundTripIndented)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JsonTreeRoundTrip)->Unit(benchmark::kMicrosecond);
OSTREL_RATIO("10 effects via JSON values vs JSON text parse+dump", "BM_EffectListRoundTripValue",
             "BM_JsonTreeRoundTrip", 1.0);
OSTREL_RATIO("10 effects via compact text vs JSON text parse+dump", "BM_EffectListRoundTripCompact",
             "BM_JsonTreeRoundTrip", 2.0);
BENCHMARK(BM_MultiplyAdd)->Unit(benchmark::kMillisecond);
// One value per call: two scalar divisions per value, shown for comparison with the row form.
BENCHMARK(BM_BlendRangeWeight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendRangeWeights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendRangeWeightsStep)->Unit(benchmark::kMillisecond);
OSTREL_RATIO("BlendRange::weights, 16M values vs multiply-add", "BM_BlendRangeWeights",
             "BM_MultiplyAdd", 2.0);
OSTREL_RATIO("BlendRange::weights (steps), 16M values vs multiply-add", "BM_BlendRangeWeightsStep",
             "BM_MultiplyAdd", 2.0);
OSTREL_BENCH_MAIN();
