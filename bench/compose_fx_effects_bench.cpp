// Layer effects on a 4096 x 4096 layer, all cores, each against a plain render of the same layer
// (its pixels blended over the backdrop tile by tile) timed in the same run: a 40 px drop
// shadow, a precise outer glow, a 3 px stroke and a chisel bevel, with the effect-map cache cold
// (maps built) and warm (maps found).
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/parallel.hpp"
#include "common/ratio.hpp"
#include "compose/effects/composite.hpp"
#include "compose/effects/fx_cache.hpp"
#include "compose/effects/maps.hpp"

namespace {

namespace fx = ostrel::compose::effects;
namespace fc = ostrel::compose::fx_cache;
namespace de = ostrel::doc::effects;
using ostrel::color::blend::BlendMode;
using ostrel::compose::adjust::Rgba;
using ostrel::geom::Rect;

constexpr std::int32_t SIDE = 4096;
constexpr std::int32_t BAND = 256;
const Rect RECT{0, 0, SIDE, SIDE};

// Plain straight-alpha Normal over, the arithmetic of the compositor's common case.
void normal_over(BlendMode, std::span<Rgba> dst, std::span<const Rgba> src, float opacity, float) {
  for (std::size_t i = 0; i < dst.size() && i < src.size(); ++i) {
    float as = src[i][3] * opacity;
    if (!(as > 0.0f)) {
      continue;
    }
    Rgba b = dst[i];
    float ab = b[3] * (1.0f - as);
    float ao = as + ab;
    dst[i] = {(src[i][0] * as + b[0] * ab) / ao, (src[i][1] * as + b[1] * ab) / ao,
              (src[i][2] * as + b[2] * ab) / ao, ao};
  }
}
float no_noise(std::int32_t, std::int32_t) { return 0.5f; }
const fx::paint::PaintServices SERVICES{normal_over, no_noise, nullptr};

// A soft-edged disc of colour, a layer's content.
const std::vector<Rgba>& content() {
  static const std::vector<Rgba> px = [] {
    std::vector<Rgba> v(std::size_t{SIDE} * SIDE);
    ostrel::base::parallel_rows(0, SIDE, [&](std::int64_t y0, std::int64_t y1) {
      for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = 0; x < SIDE; ++x) {
          double d = std::hypot(x + 0.5 - SIDE / 2.0, y + 0.5 - SIDE / 2.0);
          auto a = static_cast<float>(std::clamp(1500.5 - d, 0.0, 1.0));
          v[static_cast<std::size_t>(y * SIDE + x)] = {0.8f, 0.3f, 0.1f, a};
        }
      }
    });
    return v;
  }();
  return px;
}

const fx::Map& shape() {
  static const fx::Map m = [] {
    std::vector<float> a(content().size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      a[i] = content()[i][3];
    }
    return fx::Map::from_values(std::move(a), SIDE, SIDE);
  }();
  return m;
}

std::vector<Rgba>& backdrop() {
  static std::vector<Rgba> b(std::size_t{SIDE} * SIDE, Rgba{1, 1, 1, 1});
  return b;
}

ostrel::doc::Layer layer_with(de::Effect effect) {
  ostrel::doc::Layer l("fx",
                       ostrel::doc::LayerContent{ostrel::raster::Surface(
                           {ostrel::color::ColorMode::Rgb, ostrel::color::SampleType::U8, true})});
  l.effects.items.push_back(std::move(effect));
  return l;
}

const ostrel::compose::pattern::PreparedPatterns& patterns() {
  static const ostrel::compose::pattern::PreparedPatterns p({}, 0);
  return p;
}

void reset_backdrop() {
  auto& b = backdrop();
  ostrel::base::parallel_rows(0, SIDE, [&](std::int64_t y0, std::int64_t y1) {
    std::fill(b.begin() + y0 * SIDE, b.begin() + y1 * SIDE, Rgba{1, 1, 1, 1});
  });
}

// Every 256 x 256 tile of the layer through `draw(tile rect, content, backdrop)` on the pool, the
// compositor's unit of work; each tile's pixels are gathered into and scattered from buffers of
// their own, as the compositor's tiles are.
template <class F>
void bands(F&& draw) {
  constexpr std::size_t PER_ROW = SIDE / BAND;
  ostrel::base::parallel_for(PER_ROW * PER_ROW, [&](std::size_t t) {
    auto x0 = static_cast<std::int32_t>(t % PER_ROW) * BAND;
    auto y0 = static_cast<std::int32_t>(t / PER_ROW) * BAND;
    Rect tile{x0, y0, x0 + BAND, y0 + BAND};
    thread_local std::vector<Rgba> src;
    thread_local std::vector<Rgba> dst;
    src.resize(std::size_t{BAND} * BAND);
    dst.resize(std::size_t{BAND} * BAND);
    for (std::int32_t r = 0; r < BAND; ++r) {
      std::size_t at = static_cast<std::size_t>(y0 + r) * SIDE + static_cast<std::size_t>(x0);
      std::copy_n(content().begin() + static_cast<std::ptrdiff_t>(at), BAND,
                  src.begin() + r * BAND);
      std::copy_n(backdrop().begin() + static_cast<std::ptrdiff_t>(at), BAND,
                  dst.begin() + r * BAND);
    }
    draw(tile, std::span<const Rgba>(src), std::span<Rgba>(dst));
    for (std::int32_t r = 0; r < BAND; ++r) {
      std::size_t at = static_cast<std::size_t>(y0 + r) * SIDE + static_cast<std::size_t>(x0);
      std::copy_n(dst.begin() + r * BAND, BAND,
                  backdrop().begin() + static_cast<std::ptrdiff_t>(at));
    }
  });
}

void BM_Plain(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    reset_backdrop();
    state.ResumeTiming();
    bands([](const Rect&, std::span<const Rgba> src, std::span<Rgba> dst) {
      normal_over(BlendMode::Normal, dst, src, 1.0f, 1.0f);
    });
  }
}

void with_effect(benchmark::State& state, const de::Effect& effect, bool warm) {
  ostrel::doc::Layer layer = layer_with(effect);
  auto build = [&] {
    fx::composite::MapSources sources;
    sources.patterns = &patterns();
    sources.noise = no_noise;
    auto maps = fx::composite::build_maps_prepared(layer, shape(), RECT, sources);
    if (!maps) {
      return ostrel::raster::Result<fc::Built>(std::unexpected(maps.error()));
    }
    return ostrel::raster::Result<fc::Built>(fc::Built{std::move(*maps), {}});
  };
  fc::purge_effect_cache();
  if (warm) {
    (void)fc::maps_for(1, build);
  }
  for (auto _ : state) {
    state.PauseTiming();
    reset_backdrop();
    if (!warm) {
      fc::purge_effect_cache();
    }
    state.ResumeTiming();
    auto maps = fc::maps_for(1, build);
    if (!maps) {
      state.SkipWithError("maps could not be built");
      return;
    }
    bands([&](const Rect& band, std::span<const Rgba> src, std::span<Rgba> dst) {
      // The pass only reads the content.
      std::span<Rgba> own(const_cast<Rgba*>(src.data()), src.size());
      (void)fx::composite::composite_with_effects_prepared(
          layer, {own, band}, {dst, band}, **maps, RECT, patterns(), nullptr, SERVICES, 1.0f);
    });
  }
  fc::purge_effect_cache();
}

de::Effect drop_shadow() {
  de::Shadow s;
  s.distance = 10;
  s.size = 40;
  s.angle = 120;
  return de::make_effect<de::EffectKind::DropShadow>(s);
}
de::Effect precise_glow() {
  de::Glow g;
  g.technique = de::GlowTechnique::Precise;
  g.size = 20;
  g.range = 0.5f;
  return de::make_effect<de::EffectKind::OuterGlow>(g);
}
de::Effect stroke3() {
  de::StrokeFx s;
  s.size = 3;
  return de::make_effect<de::EffectKind::Stroke>(s);
}
de::Effect chisel() {
  de::Bevel b;
  b.technique = de::BevelTechnique::ChiselHard;
  b.size = 10;
  return de::make_effect<de::EffectKind::BevelEmboss>(b);
}

void BM_ShadowCold(benchmark::State& s) { with_effect(s, drop_shadow(), false); }
void BM_ShadowWarm(benchmark::State& s) { with_effect(s, drop_shadow(), true); }
void BM_GlowCold(benchmark::State& s) { with_effect(s, precise_glow(), false); }
void BM_GlowWarm(benchmark::State& s) { with_effect(s, precise_glow(), true); }
void BM_StrokeCold(benchmark::State& s) { with_effect(s, stroke3(), false); }
void BM_StrokeWarm(benchmark::State& s) { with_effect(s, stroke3(), true); }
void BM_BevelCold(benchmark::State& s) { with_effect(s, chisel(), false); }
void BM_BevelWarm(benchmark::State& s) { with_effect(s, chisel(), true); }

#define FX_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)
FX_BENCH(BM_Plain);
FX_BENCH(BM_ShadowCold);
FX_BENCH(BM_ShadowWarm);
FX_BENCH(BM_GlowCold);
FX_BENCH(BM_GlowWarm);
FX_BENCH(BM_StrokeCold);
FX_BENCH(BM_StrokeWarm);
FX_BENCH(BM_BevelCold);
FX_BENCH(BM_BevelWarm);

OSTREL_RATIO("40 px drop shadow, cold / plain", "BM_ShadowCold", "BM_Plain", 8.0);
OSTREL_RATIO("40 px drop shadow, warm / plain", "BM_ShadowWarm", "BM_Plain", 1.5);
OSTREL_RATIO("precise outer glow, cold / plain", "BM_GlowCold", "BM_Plain", 8.0);
OSTREL_RATIO("precise outer glow, warm / plain", "BM_GlowWarm", "BM_Plain", 1.5);
OSTREL_RATIO("3 px stroke, cold / plain", "BM_StrokeCold", "BM_Plain", 8.0);
OSTREL_RATIO("3 px stroke, warm / plain", "BM_StrokeWarm", "BM_Plain", 1.5);
OSTREL_RATIO("chisel bevel, cold / plain", "BM_BevelCold", "BM_Plain", 8.0);
OSTREL_RATIO("chisel bevel, warm / plain", "BM_BevelWarm", "BM_Plain", 1.5);

}  // namespace

OSTREL_BENCH_MAIN();
