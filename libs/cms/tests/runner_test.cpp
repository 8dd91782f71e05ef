// Pixel runners and the whole-buffer entry points: sample encodings, extra channels, pixel
// counts, the 8-bit table routes, stride checks, chunking and in-place conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "cms/builtin.hpp"
#include "cms/transform.hpp"

namespace ostrel::cms::transform {
namespace {

using namespace pipeline::stage;
using builtin::Builtin;
using pipeline::Pipeline;

const profile::Profile& P(Builtin b) { return builtin::profile(b); }

// One output whose value is the offset, whatever the input.
Transform constant(float value) {
  return Transform::from_pipeline(Pipeline(1, {Matrix{{0.0}, {value}, 1, 1}}), {});
}

TEST(Runners, SampleEncodings) {
  struct Case {
    float value;
    std::uint8_t u8;
    std::uint16_t u16;
  } cases[] = {
      {0.5f, 128, 32768},  {0.25f, 64, 16384},
      {0.75f, 191, 49151}, {1.0f, 255, 65535},
      {1.7f, 255, 65535},  {0.0f, 0, 0},
      {-0.2f, 0, 0},       {std::numeric_limits<float>::quiet_NaN(), 0, 0},
  };
  for (const auto& c : cases) {
    Transform t = constant(c.value);
    std::uint8_t in8 = 9;
    std::uint8_t out8 = 1;
    t.run_u8({&in8, 1}, 1, {&out8, 1}, 1, 0);
    EXPECT_EQ(out8, c.u8) << c.value;
    std::uint16_t in16 = 9;
    std::uint16_t out16 = 1;
    t.run_u16({&in16, 1}, 1, {&out16, 1}, 1, 0);
    EXPECT_EQ(out16, c.u16) << c.value;
  }
  // 255 and 65535 reach the evaluation as exactly 1.0; an identity maps every byte to itself.
  Transform identity = Transform::from_pipeline(Pipeline(1, {}), {});
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) {
    all[i] = static_cast<std::uint8_t>(i);
  }
  std::vector<std::uint8_t> out(256);
  identity.run_u8(all, 1, out, 1, 0);
  EXPECT_EQ(out, all);
  std::uint16_t top = 65535;
  std::uint16_t back = 0;
  identity.run_u16({&top, 1}, 1, {&back, 1}, 1, 0);
  EXPECT_EQ(back, 65535);
  // Floats pass unclamped.
  float over = 1.5f;
  float result = 0;
  identity.run_f32({&over, 1}, 1, {&result, 1}, 1, 0);
  EXPECT_EQ(result, 1.5f);
}

TEST(Runners, PixelCountsAndExtraChannels) {
  auto to_cmyk = Transform::create(P(Builtin::Srgb), P(Builtin::CoatedCmyk),
                                   Intent::RelativeColorimetric, true);
  ASSERT_TRUE(to_cmyk);
  // RGBA (stride 4) into CMYK plus alpha (stride 5) with one extra channel: alpha lands at 4.
  std::vector<std::uint8_t> src = {255, 255, 255, 77, 0, 0, 0, 99};
  std::vector<std::uint8_t> dst(10, 5);
  to_cmyk->run_u8(src, 4, dst, 5, 1);
  EXPECT_EQ(dst, (std::vector<std::uint8_t>{0, 0, 0, 0, 77, dst[5], dst[6], dst[7], dst[8], 99}));
  EXPECT_GT(dst[8], 200);  // full black ink for black

  // Ten source pixels, room for eight: eight convert, nothing else is written.
  Transform identity = Transform::from_pipeline(Pipeline(1, {}), {});
  std::vector<std::uint8_t> ten(10, 200);
  std::vector<std::uint8_t> room(17, 1);
  identity.run_u8(ten, 1, {room.data(), 8}, 1, 0);
  EXPECT_EQ(room[7], 200);
  EXPECT_EQ(room[8], 1);
  // A trailing partial pixel is ignored; without extra channels the rest of a pixel is kept.
  std::vector<std::uint8_t> rgb_src = {10, 20, 30, 40, 50};
  std::vector<std::uint8_t> rgba_dst(8, 3);
  auto copy = Transform::from_pipeline(Pipeline(3, {}), {});
  copy.run_u8(rgb_src, 3, rgba_dst, 4, 0);
  EXPECT_EQ(rgba_dst, (std::vector<std::uint8_t>{10, 20, 30, 3, 3, 3, 3, 3}));
}

TEST(Runners, EightBitRoutesMatchTheFastPath) {
  // The table routes of lookup-table transforms use the same cells and fractions as eval_fast.
  auto three =
      Transform::create(P(Builtin::Srgb), P(Builtin::CoatedCmyk), Intent::Perceptual, true);
  auto four = Transform::create(P(Builtin::CoatedCmyk), P(Builtin::Srgb),
                                Intent::RelativeColorimetric, true);
  ASSERT_TRUE(three && four);
  ASSERT_TRUE(std::holds_alternative<core::Clut>(three->core));
  ASSERT_TRUE(std::holds_alternative<core::Clut>(four->core));
  for (const Transform* t : {&*three, &*four}) {
    std::vector<std::uint8_t> src;
    for (int i = 0; i < 600; ++i) {
      for (std::size_t k = 0; k < t->inputs; ++k) {
        src.push_back(static_cast<std::uint8_t>((i * (37 + 29 * k) + 11 * k) % 256));
      }
    }
    src[0] = 0;  // a first channel of 0 takes one lookup, 255 two
    src[t->inputs] = 255;
    std::size_t n = src.size() / t->inputs;
    std::vector<std::uint8_t> dst(n * t->outputs);
    t->run_u8(src, t->inputs, dst, t->outputs, 0);
    for (std::size_t i = 0; i < n; ++i) {
      std::array<float, 16> in{};
      for (std::size_t k = 0; k < t->inputs; ++k) {
        in[k] = static_cast<float>(src[i * t->inputs + k]) / 255.0f;
      }
      std::array<float, 16> out{};
      t->eval_fast(in, out);
      for (std::size_t k = 0; k < t->outputs; ++k) {
        float x = std::clamp(out[k], 0.0f, 1.0f);
        ASSERT_EQ(dst[i * t->outputs + k], static_cast<std::uint8_t>(x * 255.0f + 0.5f)) << i;
      }
    }
  }
  // The shaper route of a matrix-shaper pair stays within one code of the fast path.
  auto shaper = Transform::create(P(Builtin::Srgb), P(Builtin::DisplayP3),
                                  Intent::RelativeColorimetric, true);
  ASSERT_TRUE(std::holds_alternative<core::Shaper>(shaper->core));
  std::vector<std::uint8_t> src(3 * 256);
  for (int i = 0; i < 256; ++i) {
    src[3 * i] = static_cast<std::uint8_t>(i);
    src[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
    src[3 * i + 2] = static_cast<std::uint8_t>(i * 7);
  }
  std::vector<std::uint8_t> dst(src.size());
  shaper->run_u8(src, 3, dst, 3, 0);
  for (std::size_t i = 0; i < 256; ++i) {
    std::array<float, 16> in = {src[3 * i] / 255.0f, src[3 * i + 1] / 255.0f,
                                src[3 * i + 2] / 255.0f};
    std::array<float, 16> out{};
    shaper->eval_fast(in, out);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(dst[3 * i + k], std::clamp(out[k], 0.0f, 1.0f) * 255.0f, 0.51f);
    }
  }
}

// The 8-bit shaper route as written out step by step: byte tables (or v / 255), the affine step,
// the output step and the encoding.
std::array<std::uint8_t, 3> shaper_reference(const Transform& t, const std::uint8_t* px) {
  const auto& s = std::get<core::Shaper>(t.core);
  std::array<float, 16> in{};
  for (std::size_t k = 0; k < 3; ++k) {
    in[k] = s.input_luts8.empty() ? static_cast<float>(px[k]) / 255.0f : s.input_luts8[k][px[k]];
  }
  std::array<float, 16> lin{};
  apply_matrix(s.matrix, in.data(), lin.data(), 3);
  std::array<float, 16> out{};
  t.finish(lin.data(), out.data());
  std::array<std::uint8_t, 3> bytes{};
  for (std::size_t k = 0; k < 3; ++k) {
    float x = out[k];
    bytes[k] = !(x > 0.0f) ? 0 : static_cast<std::uint8_t>(std::min(x, 1.0f) * 255.0f + 0.5f);
  }
  return bytes;
}

TEST(Runners, ShaperTablesAreExact) {
  // The vector route encodes through per-channel step tables; every pixel of a 64-level grid
  // plus the extremes equals the step-by-step route, for curves in, linear in, curves out and
  // linear out.
  std::pair<Builtin, Builtin> pairs[] = {{Builtin::Srgb, Builtin::DisplayP3},
                                         {Builtin::ProphotoCompat, Builtin::Rec2020},
                                         {Builtin::LinearSrgb, Builtin::ArdoraRgbCompat},
                                         {Builtin::Srgb, Builtin::AcesCg}};
  std::vector<std::uint8_t> src;
  for (int r = 0; r < 256; r += 4) {
    for (int g = 0; g < 256; g += 4) {
      for (int b = 0; b < 256; b += 4) {
        src.insert(src.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                               static_cast<std::uint8_t>(b | (r >> 6))});
      }
    }
  }
  src.insert(src.end(), {255, 255, 255, 0, 0, 0, 255, 0, 0, 1, 2, 3});
  for (auto [s, d] : pairs) {
    auto t = Transform::create(P(s), P(d), Intent::RelativeColorimetric, true);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->u8_output.size(), 3u) << builtin::id(s);
    std::vector<std::uint8_t> dst(src.size());
    t->run_u8(src, 3, dst, 3, 0);
    for (std::size_t i = 0; i < src.size(); i += 3) {
      auto want = shaper_reference(*t, &src[i]);
      ASSERT_EQ((std::array<std::uint8_t, 3>{dst[i], dst[i + 1], dst[i + 2]}), want)
          << builtin::id(s) << " to " << builtin::id(d) << " at pixel " << i / 3;
    }
  }
}

TEST(Runners, FloatRoutes) {
  const auto& srgb = P(Builtin::Srgb);
  const auto& p3 = P(Builtin::DisplayP3);
  auto exact = Transform::create(srgb, p3, Intent::RelativeColorimetric, true);
  auto quick = Transform::with_options(srgb, p3, {Intent::RelativeColorimetric, true, false});
  std::vector<float> src = {0.1f, 0.5f, 0.9f, 1.4f, -0.2f, 0.3f};
  // Four-pixel lanes and the single-pixel route give the same floats, NaN included.
  std::vector<float> many = {0.1f, 0.5f, 0.9f, 1.4f,  -0.2f, 0.3f, std::nanf(""), 0.5f,
                             0.5f, 0.0f, 1.0f, 0.25f, 0.7f,  0.7f, 0.7f};
  std::vector<float> lanes(many.size());
  std::vector<float> single(many.size());
  quick->run_f32(many, 3, lanes, 3, 0);
  for (std::size_t i = 0; i < many.size(); i += 3) {
    quick->run_f32(std::span<const float>(many.data() + i, 3), 3,
                   std::span<float>(single.data() + i, 3), 3, 0);
  }
  EXPECT_EQ(std::memcmp(lanes.data(), single.data(), lanes.size() * sizeof(float)), 0);
  EXPECT_TRUE(std::isnan(lanes[6]));
  std::vector<float> a(6);
  std::vector<float> b(6);
  ASSERT_TRUE(exact->convert_f32(src, 3, a, 3, false));
  ASSERT_TRUE(quick->convert_f32(src, 3, b, 3, false));
  for (std::size_t i = 0; i < 2; ++i) {
    std::array<float, 16> out{};
    exact->pipeline.eval(std::span<const float>(src.data() + 3 * i, 3), out);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(a[3 * i + k], out[k]);
    }
    std::array<float, 16> fast{};
    quick->eval_fast(std::span<const float>(src.data() + 3 * i, 3), fast);
    EXPECT_EQ(b[3 * i], fast[0]);
  }
  std::vector<std::uint8_t> bytes = {12, 200, 99};
  std::vector<std::uint8_t> x(3);
  std::vector<std::uint8_t> y(3);
  ASSERT_TRUE(exact->convert_u8(bytes, 3, x, 3, false));
  ASSERT_TRUE(quick->convert_u8(bytes, 3, y, 3, false));
  EXPECT_EQ(x, y);
}

TEST(EntryPoints, StridesChunksAndInPlace) {
  const auto& srgb = P(Builtin::Srgb);
  auto t = Transform::create(srgb, P(Builtin::DisplayP3), Intent::RelativeColorimetric, true);
  std::vector<std::uint8_t> small(6, 50);
  std::vector<std::uint8_t> out(6, 1);
  auto refused = t->convert_u8(small, 2, out, 3, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "pixel stride smaller than the channel count");
  EXPECT_EQ(out, std::vector<std::uint8_t>(6, 1));

  // 20000 pixels go to the pool in chunks; the result equals one inline run.
  std::size_t n = 20000;
  std::vector<std::uint8_t> src(4 * n);
  for (std::size_t i = 0; i < src.size(); ++i) {
    src[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
  }
  std::vector<std::uint8_t> pooled(4 * n, 0);
  std::vector<std::uint8_t> inline_run(4 * n, 0);
  ASSERT_TRUE(t->convert_u8(src, 4, pooled, 4, true));
  t->run_u8(src, 4, inline_run, 4, 1);
  EXPECT_EQ(pooled, inline_run);
  std::vector<std::uint8_t> no_alpha(4 * n, 7);
  ASSERT_TRUE(t->convert_u8(src, 4, no_alpha, 4, false));
  EXPECT_EQ(no_alpha[3], 7);
  EXPECT_EQ(no_alpha[4 * n - 1], 7);

  // Gray plus alpha into plain RGB carries no alpha.
  auto gray = Transform::create(P(Builtin::GrayGamma22), srgb, Intent::RelativeColorimetric, true);
  std::vector<std::uint8_t> ga = {128, 9};
  std::vector<std::uint8_t> rgb(3, 0);
  ASSERT_TRUE(gray->convert_u8(ga, 2, rgb, 3, true));
  EXPECT_EQ(rgb[0], rgb[2]);

  // Sixteen-bit byte buffers: a spare sample keeps its bytes, an odd trailing byte is ignored.
  std::vector<std::uint16_t> s16 = {0, 65535, 32768, 1, 2};
  std::vector<std::uint8_t> src_bytes(11, 0);
  std::memcpy(src_bytes.data(), s16.data(), 10);
  std::vector<std::uint8_t> dst_bytes(9, 0xAB);
  std::vector<std::pair<std::span<const std::uint8_t>, std::span<std::uint8_t>>> jobs = {
      {src_bytes, dst_bytes}};
  ASSERT_TRUE(t->convert_bytes_many(1, jobs, 3, 4, false));
  EXPECT_EQ(dst_bytes[6], 0xAB);
  EXPECT_EQ(dst_bytes[7], 0xAB);
  EXPECT_EQ(dst_bytes[8], 0xAB);
  std::uint16_t first = 0;
  std::memcpy(&first, dst_bytes.data(), 2);
  std::array<float, 16> in = {0, 1, 32768 / 65535.0f};
  std::array<float, 16> fast{};
  t->eval_fast(in, fast);
  EXPECT_EQ(first, static_cast<std::uint16_t>(std::clamp(fast[0], 0.0f, 1.0f) * 65535.0f + 0.5f));
  EXPECT_TRUE(t->convert_bytes_many(2, {}, 3, 3, false));

  // In place: a fourth sample stays; a CMYK-to-RGB transform needs a stride of four.
  std::vector<float> px = {0.2f, 0.4f, 0.6f, 0.77f};
  ASSERT_TRUE(t->apply(px, 4));
  EXPECT_EQ(px[3], 0.77f);
  std::array<float, 16> expected{};
  t->pipeline.eval(std::array<float, 3>{0.2f, 0.4f, 0.6f}, expected);
  EXPECT_EQ(px[0], expected[0]);
  auto cmyk = Transform::create(P(Builtin::CoatedCmyk), srgb, Intent::RelativeColorimetric, true);
  std::vector<float> inks = {0, 0, 0, 1, 0, 0};
  EXPECT_EQ(cmyk->apply(inks, 3).error().message(), "stride too small");
  ASSERT_TRUE(cmyk->apply(std::span<float>(inks.data(), 4), 4));
  EXPECT_EQ(inks[3], 1.0f);  // the old black stays in the fourth sample
}

TEST(TransformCache, SharesAndBounds) {
  const auto& srgb = P(Builtin::Srgb);
  const auto& p3 = P(Builtin::DisplayP3);
  TransformOptions options;
  auto a = cached(srgb, p3, options);
  auto b = cached(srgb, p3, options);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->get(), b->get());
  auto other = cached(srgb, p3, {Intent::RelativeColorimetric, true, false});
  EXPECT_NE(other->get(), a->get());
  EXPECT_EQ(other->get()->options.exact_float, false);

  profile::Profile link;
  link.profile_class = {profile::ProfileClass::Kind::DeviceLink, 0};
  std::size_t before = cache_size();
  EXPECT_FALSE(cached(srgb, link, options));
  EXPECT_FALSE(cached(srgb, link, options));
  EXPECT_EQ(cache_size(), before);

  // Distinct misses fill the cache up to 65 entries; the next one empties it first. Handed-out
  // transforms stay usable.
  std::vector<SharedTransform> held;
  for (int i = 0; cache_size() < 65; ++i) {
    profile::Profile g = builtin::gray("g" + std::to_string(i), curve::gamma(1.0 + i / 100.0));
    auto t = cached(g, srgb, options);
    ASSERT_TRUE(t);
    held.push_back(*t);
  }
  EXPECT_EQ(cache_size(), 65u);
  auto fresh = cached(builtin::gray("last", curve::gamma(3.0)), srgb, options);
  EXPECT_EQ(cache_size(), 1u);
  std::array<float, 16> in = {0.5f};
  std::array<float, 16> out{};
  held.front()->eval_fast(in, out);
  EXPECT_GT(out[0], 0.0f);
}

}  // namespace
}  // namespace ostrel::cms::transform
