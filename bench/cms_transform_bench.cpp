// Colour transforms on 16 megapixels against LittleCMS's cmsDoTransform in the same run: 8-bit
// RGB to RGB (matrix-shaper) and RGB to CMYK (lookup table) on one thread and on all cores,
// float RGB to RGB on one thread (the default exact route and the fast route), and a cache hit
// against building the transform.
#include <lcms2.h>

#include <cstdint>
#include <vector>

#include "base/parallel.hpp"
#include "cms/builtin.hpp"
#include "cms/transform.hpp"
#include "common/ratio.hpp"

namespace {

using namespace ostrel::cms;
using builtin::Builtin;

constexpr std::size_t PIXELS = 16u << 20;

const std::vector<std::uint8_t>& rgb8() {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> v(3 * PIXELS);
    std::uint32_t s = 12345;
    for (auto& b : v) {
      s = s * 1664525u + 1013904223u;
      b = static_cast<std::uint8_t>(s >> 24);
    }
    return v;
  }();
  return data;
}

const std::vector<float>& rgbf() {
  static const std::vector<float> data = [] {
    std::vector<float> v(3 * PIXELS);
    const auto& b = rgb8();
    for (std::size_t i = 0; i < v.size(); ++i) {
      v[i] = static_cast<float>(b[i]) / 255.0f;
    }
    return v;
  }();
  return data;
}

cmsHPROFILE open(Builtin b) {
  auto bytes = builtin::profile(b).to_bytes();
  return cmsOpenProfileFromMem(bytes->data(), static_cast<cmsUInt32Number>(bytes->size()));
}

const transform::Transform& ours(Builtin dst, bool exact_float = true) {
  static const auto rgb = *transform::Transform::with_options(
      builtin::profile(Builtin::Srgb), builtin::profile(Builtin::DisplayP3), {});
  static const auto cmyk = *transform::Transform::with_options(
      builtin::profile(Builtin::Srgb), builtin::profile(Builtin::CoatedCmyk), {});
  static const auto fast = *transform::Transform::with_options(
      builtin::profile(Builtin::Srgb), builtin::profile(Builtin::DisplayP3),
      {Intent::RelativeColorimetric, true, false});
  if (dst == Builtin::CoatedCmyk) {
    return cmyk;
  }
  return exact_float ? rgb : fast;
}

cmsHTRANSFORM theirs(Builtin dst, cmsUInt32Number in, cmsUInt32Number out) {
  cmsHPROFILE s = open(Builtin::Srgb);
  cmsHPROFILE d = open(dst);
  cmsHTRANSFORM t = cmsCreateTransform(s, in, d, out, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_BLACKPOINTCOMPENSATION);
  cmsCloseProfile(s);
  cmsCloseProfile(d);
  return t;
}

void BM_Lcms_Rgb8(benchmark::State& state) {
  cmsHTRANSFORM t = theirs(Builtin::DisplayP3, TYPE_RGB_8, TYPE_RGB_8);
  std::vector<std::uint8_t> out(3 * PIXELS);
  for (auto _ : state) {
    cmsDoTransform(t, rgb8().data(), out.data(), PIXELS);
    benchmark::DoNotOptimize(out.data());
  }
  cmsDeleteTransform(t);
}

void BM_Lcms_Cmyk8(benchmark::State& state) {
  cmsHTRANSFORM t = theirs(Builtin::CoatedCmyk, TYPE_RGB_8, TYPE_CMYK_8);
  std::vector<std::uint8_t> out(4 * PIXELS);
  for (auto _ : state) {
    cmsDoTransform(t, rgb8().data(), out.data(), PIXELS);
    benchmark::DoNotOptimize(out.data());
  }
  cmsDeleteTransform(t);
}

void BM_Lcms_RgbFloat(benchmark::State& state) {
  cmsHTRANSFORM t = theirs(Builtin::DisplayP3, TYPE_RGB_FLT, TYPE_RGB_FLT);
  std::vector<float> out(3 * PIXELS);
  for (auto _ : state) {
    cmsDoTransform(t, rgbf().data(), out.data(), PIXELS);
    benchmark::DoNotOptimize(out.data());
  }
  cmsDeleteTransform(t);
}

template <int THREADS>
void convert8(benchmark::State& state, Builtin dst, std::size_t channels) {
  const auto& t = ours(dst);
  std::vector<std::uint8_t> out(channels * PIXELS);
  for (auto _ : state) {
    auto run = [&] { return t.convert_u8(rgb8(), 3, out, channels, false); };
    if (THREADS == 1) {
      ostrel::base::with_max_threads(1, run);
    } else {
      run();
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_Ours_Rgb8_OneThread(benchmark::State& s) { convert8<1>(s, Builtin::DisplayP3, 3); }
void BM_Ours_Rgb8_AllCores(benchmark::State& s) { convert8<0>(s, Builtin::DisplayP3, 3); }
void BM_Ours_Cmyk8_OneThread(benchmark::State& s) { convert8<1>(s, Builtin::CoatedCmyk, 4); }
void BM_Ours_Cmyk8_AllCores(benchmark::State& s) { convert8<0>(s, Builtin::CoatedCmyk, 4); }

void float_one_thread(benchmark::State& state, bool exact) {
  const auto& t = ours(Builtin::DisplayP3, exact);
  std::vector<float> out(3 * PIXELS);
  for (auto _ : state) {
    ostrel::base::with_max_threads(1, [&] { return t.convert_f32(rgbf(), 3, out, 3, false); });
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_Ours_RgbFloat_OneThread(benchmark::State& s) { float_one_thread(s, false); }
void BM_Ours_RgbFloatExact_OneThread(benchmark::State& s) { float_one_thread(s, true); }

void BM_BuildTransform(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(transform::Transform::with_options(
        builtin::profile(Builtin::Srgb), builtin::profile(Builtin::CoatedCmyk), {}));
  }
}

void BM_CacheHit(benchmark::State& state) {
  const auto& src = builtin::profile(Builtin::Srgb);
  const auto& dst = builtin::profile(Builtin::CoatedCmyk);
  (void)transform::cached(src, dst, {});
  for (auto _ : state) {
    benchmark::DoNotOptimize(transform::cached(src, dst, {}));
  }
}

BENCHMARK(BM_Lcms_Rgb8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Rgb8_OneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Rgb8_AllCores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lcms_Cmyk8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Cmyk8_OneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Cmyk8_AllCores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lcms_RgbFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_RgbFloat_OneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_RgbFloatExact_OneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTransform)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMicrosecond);

OSTREL_RATIO("8-bit RGB to RGB, one thread (2x LittleCMS)", "BM_Ours_Rgb8_OneThread",
             "BM_Lcms_Rgb8", 0.5);
OSTREL_RATIO("8-bit RGB to RGB, all cores (10x)", "BM_Ours_Rgb8_AllCores", "BM_Lcms_Rgb8", 0.1);
OSTREL_RATIO("8-bit RGB to CMYK, one thread (2x)", "BM_Ours_Cmyk8_OneThread", "BM_Lcms_Cmyk8", 0.5);
OSTREL_RATIO("8-bit RGB to CMYK, all cores (10x)", "BM_Ours_Cmyk8_AllCores", "BM_Lcms_Cmyk8", 0.1);
OSTREL_RATIO("float RGB to RGB, default exact route, one thread (5x)",
             "BM_Ours_RgbFloatExact_OneThread", "BM_Lcms_RgbFloat", 0.2);
OSTREL_RATIO("float RGB to RGB, fast route, one thread (5x)", "BM_Ours_RgbFloat_OneThread",
             "BM_Lcms_RgbFloat", 0.2);
OSTREL_RATIO("cache hit (1% of building)", "BM_CacheHit", "BM_BuildTransform", 0.01);

}  // namespace

OSTREL_BENCH_MAIN();
