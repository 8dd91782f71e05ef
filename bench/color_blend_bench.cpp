// Compositing 4096 x 4096 straight-alpha float RGBA rows in each blend mode against a hand-written
// straight-alpha lerp over the same buffers, both in row bands on the worker pool; and the
// high-dynamic-range blend against its plain form.
#include <cstdint>
#include <span>
#include <vector>

#include "base/parallel.hpp"
#include "color/blend.hpp"
#include "common/ratio.hpp"

namespace {

using ostrel::color::blend::BlendMode;
using ostrel::color::blend::Range;
namespace blend = ostrel::color::blend;

constexpr std::int64_t SIDE = 4096;
constexpr std::size_t ROW = SIDE * 4;

struct Image {
  std::vector<float> backdrop;
  std::vector<float> source;
  std::vector<float> out;
};

Image& image() {
  static Image img = [] {
    Image x;
    std::size_t n = ROW * SIDE;
    x.backdrop.resize(n);
    x.source.resize(n);
    x.out.resize(n);
    ostrel::base::parallel_rows(0, SIDE, [&](std::int64_t y0, std::int64_t y1) {
      for (std::int64_t y = y0; y < y1; ++y) {
        std::uint32_t h = static_cast<std::uint32_t>(y) * 2654435761u + 1u;
        for (std::size_t i = 0; i < ROW; ++i) {
          h = h * 1664525u + 1013904223u;
          float v = static_cast<float>(h >> 8) / 16777216.0f;
          std::size_t at = static_cast<std::size_t>(y) * ROW + i;
          x.backdrop[at] = v;
          x.source[at] = 1.0f - v * 0.75f;
          x.out[at] = 0.0f;
        }
      }
    });
    return x;
  }();
  return img;
}

template <class RowFn>
void over_rows(RowFn&& row) {
  ostrel::base::parallel_rows(0, SIDE, [&](std::int64_t y0, std::int64_t y1) {
    for (std::int64_t y = y0; y < y1; ++y) {
      row(static_cast<std::size_t>(y) * ROW);
    }
  });
}

void BM_Lerp(benchmark::State& state) {
  Image& img = image();
  for (auto _ : state) {
    over_rows([&](std::size_t at) {
      const float* b = img.backdrop.data() + at;
      const float* s = img.source.data() + at;
      float* o = img.out.data() + at;
      for (std::size_t i = 0; i < ROW; i += 4) {
        float a = s[i + 3];
        o[i] = b[i] + (s[i] - b[i]) * a;
        o[i + 1] = b[i + 1] + (s[i + 1] - b[i + 1]) * a;
        o[i + 2] = b[i + 2] + (s[i + 2] - b[i + 2]) * a;
        o[i + 3] = a + b[i + 3] * (1.0f - a);
      }
    });
    benchmark::ClobberMemory();
  }
}

void BM_Composite(benchmark::State& state, BlendMode mode) {
  Image& img = image();
  for (auto _ : state) {
    over_rows([&](std::size_t at) {
      blend::composite_row(mode, std::span(img.backdrop).subspan(at, ROW),
                           std::span(img.source).subspan(at, ROW), 0.8f,
                           std::span(img.out).subspan(at, ROW));
    });
    benchmark::ClobberMemory();
  }
}

// Rows of RGB triples laid over the same buffers (three quarters of each row).
void BM_BlendRgb(benchmark::State& state, BlendMode mode, Range range) {
  Image& img = image();
  constexpr std::size_t RGB_ROW = SIDE * 3;
  for (auto _ : state) {
    over_rows([&](std::size_t at) {
      blend::blend_rgb_row(mode, range, std::span(img.backdrop).subspan(at, RGB_ROW),
                           std::span(img.source).subspan(at, RGB_ROW),
                           std::span(img.out).subspan(at, RGB_ROW));
    });
    benchmark::ClobberMemory();
  }
}

}  // namespace

#define COMPOSITE(mode)                                  \
  BENCHMARK_CAPTURE(BM_Composite, mode, BlendMode::mode) \
      ->UseRealTime()                                    \
      ->Unit(benchmark::kMillisecond)

BENCHMARK(BM_Lerp)->UseRealTime()->Unit(benchmark::kMillisecond);
COMPOSITE(Normal);
COMPOSITE(Multiply);
COMPOSITE(Screen);
COMPOSITE(Overlay);
COMPOSITE(SoftLight);
COMPOSITE(Hue);
COMPOSITE(Saturation);
COMPOSITE(Color);
COMPOSITE(Luminosity);
BENCHMARK_CAPTURE(BM_BlendRgb, Multiply, BlendMode::Multiply, Range::Standard)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlendRgb, MultiplyHdr, BlendMode::Multiply, Range::Hdr)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlendRgb, LinearDodge, BlendMode::LinearDodge, Range::Standard)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlendRgb, LinearDodgeHdr, BlendMode::LinearDodge, Range::Hdr)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlendRgb, Luminosity, BlendMode::Luminosity, Range::Standard)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlendRgb, LuminosityHdr, BlendMode::Luminosity, Range::Hdr)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

OSTREL_RATIO("Normal / lerp", "BM_Composite/Normal", "BM_Lerp", 2.0);
OSTREL_RATIO("Multiply / lerp", "BM_Composite/Multiply", "BM_Lerp", 2.5);
OSTREL_RATIO("Screen / lerp", "BM_Composite/Screen", "BM_Lerp", 2.5);
OSTREL_RATIO("Overlay / lerp", "BM_Composite/Overlay", "BM_Lerp", 2.5);
OSTREL_RATIO("Soft Light / lerp", "BM_Composite/SoftLight", "BM_Lerp", 4.0);
OSTREL_RATIO("Hue / lerp", "BM_Composite/Hue", "BM_Lerp", 6.0);
OSTREL_RATIO("Saturation / lerp", "BM_Composite/Saturation", "BM_Lerp", 6.0);
OSTREL_RATIO("Color / lerp", "BM_Composite/Color", "BM_Lerp", 6.0);
OSTREL_RATIO("Luminosity / lerp", "BM_Composite/Luminosity", "BM_Lerp", 6.0);
OSTREL_RATIO("HDR Multiply / plain", "BM_BlendRgb/MultiplyHdr", "BM_BlendRgb/Multiply", 1.1);
OSTREL_RATIO("HDR Linear Dodge / plain", "BM_BlendRgb/LinearDodgeHdr", "BM_BlendRgb/LinearDodge",
             1.1);
OSTREL_RATIO("HDR Luminosity / plain", "BM_BlendRgb/LuminosityHdr", "BM_BlendRgb/Luminosity", 1.1);

OSTREL_BENCH_MAIN();
