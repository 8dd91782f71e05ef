// The vector row kernels of Levels, Curves, hue/saturation with ranges and the 3-D lookup give the
// same bits as the per-pixel scalar code, over dense special values, random colours and alpha
// edge cases (on processors without the vector form both sides run the scalar code).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "compose/adjust/apply.hpp"
#include "compose/adjust/color.hpp"
#include "compose/adjust/hue_ranges.hpp"
#include "compose/adjust/tone.hpp"

namespace {

using namespace ostrel::compose::adjust;
namespace da = ostrel::doc::adjust;
using ostrel::color::SampleType;

constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
// Rows of this width split the pixels into bands whose ends do not fill a vector.
constexpr std::int32_t WIDTH = 37;

struct Buffer {
  std::vector<Rgba> pixels;
  ostrel::geom::Rect rect;
};

// Every triple of special values (edges of the unit range, table steps, values beyond it,
// infinities and NaNs) with cycling alphas, then random colours around the unit range.
Buffer test_pixels() {
  const float up = std::nextafter(1.0f, 2.0f);
  const float down = std::nextafter(1.0f, 0.0f);
  const std::vector<float> special{NAN_F, -NAN_F, INF,      -INF, -1e30f, -2.0f,    -1.0f,
                                   -0.5f, -1e-8f, -0.0f,    0.0f, 1e-8f,  1e-45f,   1 / 4095.0f,
                                   0.1f,  0.25f,  1 / 3.0f, 0.5f, 0.6f,   2 / 3.0f, 0.75f,
                                   0.9f,  down,   1.0f,     up,   1.5f,   3.0f,     1e30f};
  const std::vector<float> alphas{1.0f, 0.5f, 1e-30f, 0.0f, -0.0f, -1.0f, NAN_F};
  Buffer b;
  std::size_t a = 0;
  for (float r : special) {
    for (float g : special) {
      for (float bl : special) {
        b.pixels.push_back({r, g, bl, alphas[a++ % alphas.size()]});
      }
    }
  }
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> around(-0.25f, 1.25f);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < 30011; ++i) {
    float alpha = i % 13 == 0 ? alphas[static_cast<std::size_t>(i) % alphas.size()] : 1.0f;
    if (i % 2 == 0) {
      b.pixels.push_back({unit(rng), unit(rng), unit(rng), alpha});
    } else {
      b.pixels.push_back({around(rng), around(rng), around(rng), alpha});
    }
  }
  auto rows = static_cast<std::int32_t>((b.pixels.size() + WIDTH - 1) / WIDTH);
  b.rect = {0, 0, WIDTH, rows};
  return b;
}

// The first pixel whose bits differ, or none.
void expect_same_bits(const std::vector<Rgba>& got, const std::vector<Rgba>& want,
                      const std::string& name) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    for (std::size_t k = 0; k < 4; ++k) {
      if (std::bit_cast<std::uint32_t>(got[i][k]) != std::bit_cast<std::uint32_t>(want[i][k])) {
        ADD_FAILURE() << name << ": pixel " << i << " channel " << k << " in (" << want[i][0] << ' '
                      << want[i][1] << ' ' << want[i][2] << ") got " << got[i][k] << " want "
                      << want[i][k];
        return;
      }
    }
  }
}

// Applies `a` and compares with `reference` run on every pixel that adjusts.
template <class F>
void check(const da::Adjustment& a, Depth depth, const std::string& name, F reference) {
  Buffer in = test_pixels();
  std::vector<Rgba> want = in.pixels;
  for (Rgba& p : want) {
    if (adjusts(p)) {
      Rgb c = reference(Rgb{p[0], p[1], p[2]});
      p[0] = c[0];
      p[1] = c[1];
      p[2] = c[2];
    }
  }
  apply_depth(a, in, Transfer::srgb(), depth);
  expect_same_bits(in.pixels, want, name);
}

std::string depth_name(Depth d) {
  return !d ? "none" : (*d == SampleType::U8 ? "u8" : (*d == SampleType::U16 ? "u16" : "f32"));
}

TEST(VectorRows, ToneTablesMatchTheScalarLookup) {
  da::Levels levels;
  levels.master = {0.1f, 0.9f, 1.3f, 0.05f, 0.95f};
  levels.per_channel[1] = {0.0f, 0.8f, 0.9f, 0.0f, 1.0f};
  da::Levels inverted;
  inverted.per_channel[0] = {0.2f, 0.7f, 0.6f, 1.0f, 0.0f};
  inverted.per_channel[2] = {0.0f, 1.0f, 2.5f, 0.3f, 0.3f};
  da::Curves curves;
  curves.master = {{0, 0}, {0.3f, 0.2f}, {0.7f, 0.85f}, {1, 1}};
  curves.per_channel[2] = {{0, 0.1f}, {1, 0.9f}};
  da::Curves pencil;
  pencil.pencil = true;
  pencil.per_channel[0] = {{0, 1}, {0.5f, 0.0f}, {1, 1}};
  pencil.per_channel[1] = {{0.2f, 0.3f}, {0.4f, 0.9f}};
  struct Case {
    std::string name;
    da::Adjustment a;
  };
  const std::vector<Case> cases{{"levels", {levels}},
                                {"inverted levels", {inverted}},
                                {"curves", {curves}},
                                {"pencil curves", {pencil}}};
  for (const auto& c : cases) {
    for (Depth depth : {Depth{SampleType::U8}, Depth{SampleType::U16}, Depth{}}) {
      tone::ToneTables t = tone::tone_luts_depth(c.a, depth);
      check(c.a, depth, c.name + " " + depth_name(depth), [&](Rgb rgb) {
        return Rgb{tone::lut(t[0], rgb[0]), tone::lut(t[1], rgb[1]), tone::lut(t[2], rgb[2])};
      });
    }
  }
}

TEST(VectorRows, HueRangesMatchTheScalarOperation) {
  struct Case {
    std::string name;
    float hue;
    float saturation;
    float lightness;
    std::array<float, 3> edit;  // hue, saturation, lightness of the edited ranges
    std::array<float, 4> bounds;
  };
  const std::vector<Case> cases{
      {"shift", 10, 20, 0, {15, -30, 10}, {-45, -15, 15, 45}},
      {"full saturation", 0, 100, 0, {0, 50, 0}, {-45, -15, 15, 45}},
      {"no saturation", 200, -100, 0, {-400, 0, -60}, {-45, -15, 15, 45}},
      {"lighter", -30, 0, 30, {90, 10, 100}, {300, 320, 40, 90}},
      {"darker", 0, -50, -40, {0, -100, -100}, {10, 10, 20, 20}},
  };
  for (const auto& c : cases) {
    da::HueSaturation hs;
    hs.hue = c.hue;
    hs.saturation = c.saturation;
    hs.lightness = c.lightness;
    for (std::size_t k : {0u, 2u, 4u}) {
      hs.ranges[k].hue = c.edit[0];
      hs.ranges[k].saturation = c.edit[1];
      hs.ranges[k].lightness = c.edit[2];
      hs.ranges[k].bounds = {
          c.bounds[0] + 60.0f * static_cast<float>(k), c.bounds[1] + 60.0f * static_cast<float>(k),
          c.bounds[2] + 60.0f * static_cast<float>(k), c.bounds[3] + 60.0f * static_cast<float>(k)};
    }
    for (Depth depth : {Depth{SampleType::U8}, Depth{SampleType::U16}, Depth{}}) {
      color::HueRangePass pass = color::HueRangePass::make(hs, depth);
      check(da::Adjustment{hs}, depth, c.name + " " + depth_name(depth),
            [&](Rgb rgb) { return pass.at(rgb); });
    }
  }
}

TEST(VectorRows, TetrahedralLookupMatchesTheScalarSample) {
  std::mt19937 rng(777);
  std::uniform_real_distribution<float> value(-0.5f, 1.5f);
  for (std::uint32_t size : {2u, 17u, 33u}) {
    for (bool holes : {false, true}) {
      std::vector<float> samples(std::size_t{size} * size * size * 3);
      for (float& s : samples) {
        s = value(rng);
      }
      if (holes) {
        samples[3] = NAN_F;
        samples[samples.size() / 2] = INF;
        samples[samples.size() - 1] = -INF;
      }
      da::ColorLookup cl;
      cl.size = size;
      cl.tetrahedral = true;
      cl.lut = da::LutSamples(samples);
      check(da::Adjustment{cl}, SampleType::U8,
            "size " + std::to_string(size) + (holes ? " with NaN" : ""),
            [&](Rgb rgb) { return color::lut3d_sample(samples, size, rgb, true); });
    }
  }
}

}  // namespace
