// The CMYK working space: the formulas, the per-thread active space with nesting, exceptions and
// threads, spaces never mixing under the worker pool, and the identity-keyed cache of spaces.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/parallel.hpp"
#include "cms/builtin.hpp"
#include "cms/profile.hpp"
#include "cms/synth.hpp"
#include "cms/transform.hpp"
#include "color/cmyk.hpp"
#include "color/cmyk_cache.hpp"

namespace {

using namespace ostrel::color::convert;
namespace base = ostrel::base;
namespace cms = ostrel::cms;

const float NAN_F = std::numeric_limits<float>::quiet_NaN();

// A stand-in for a profile's transforms: passes its inputs through and marks the result with the
// space's tag, so a test sees both which space converted and what it was handed.
struct TaggedTransform {
  float tag;
  int outputs;
  void eval_fast(std::span<const float> in, std::span<float> out) const {
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = i < in.size() ? in[i] : 0.0f;
    }
    out[out.size() - 1] = tag;
  }
};

CmykSpaceRef make_space(float tag) {
  auto to = std::make_shared<const TaggedTransform>(TaggedTransform{tag, 3});
  auto from = std::make_shared<const TaggedTransform>(TaggedTransform{tag, 4});
  return std::make_shared<const CmykSpace>(
      CmykSpace{CmykTransform::wrap<4, 3>(to), CmykTransform::wrap<3, 4>(from), 42});
}

TEST(CmykFormulas, Naive) {
  EXPECT_EQ(rgb_to_cmyk_naive({0.0f, 0.0f, 0.0f}), (Cmyk{0, 0, 0, 1}));
  EXPECT_EQ(rgb_to_cmyk_naive({1.0f, 0.0f, 0.0f}), (Cmyk{0, 1, 1, 0}));
  EXPECT_EQ(rgb_to_cmyk_naive({0.5f, 0.5f, 0.5f}), (Cmyk{0, 0, 0, 0.5f}));
  EXPECT_EQ(rgb_to_cmyk_naive({0.0000005f, 0.0f, 0.0f}), (Cmyk{0, 0, 0, 1}));  // k >= 0.999999
  Cmyk odd = rgb_to_cmyk_naive({0.25f, 0.5f, 1.5f});  // k = -0.5, unclamped
  EXPECT_EQ(odd,
            (Cmyk{((1.0f - 0.25f) + 0.5f) / 1.5f, ((1.0f - 0.5f) + 0.5f) / 1.5f, 0.0f, -0.5f}));
  EXPECT_EQ(rgb_to_cmyk_naive({NAN_F, 0.5f, 0.25f})[3], 0.5f);  // NaN ignored by the maximum
  EXPECT_EQ(cmyk_to_rgb_naive({0, 0, 0, 1}), (Rgb{0, 0, 0}));
  EXPECT_EQ(cmyk_to_rgb_naive({0.5f, 0.0f, 1.0f, 0.5f}), (Rgb{0.25f, 0.5f, 0.0f}));
  EXPECT_EQ(cmyk_to_rgb_naive({-1.0f, 0.0f, 0.0f, 0.0f}), (Rgb{2.0f, 1.0f, 1.0f}));
}

// A thread without a space converts through the default transforms between the built-in coated
// CMYK and sRGB profiles (relative colorimetric, black-point compensation on).
TEST(CmykSpace, DefaultsUseTheBuiltInProfiles) {
  ASSERT_NE(cmyk_to_srgb_transform(), nullptr);
  ASSERT_NE(srgb_to_cmyk_transform(), nullptr);
  EXPECT_EQ(cmyk_to_srgb_transform(), cmyk_to_srgb_transform());
  EXPECT_EQ(active_cmyk_space(), nullptr);
  const auto& srgb = cms::builtin::profile(cms::builtin::Builtin::Srgb);
  const auto& coated = cms::builtin::profile(cms::builtin::Builtin::CoatedCmyk);
  auto to_cmyk =
      cms::transform::Transform::create(srgb, coated, cms::Intent::RelativeColorimetric, true)
          .value();
  auto to_rgb =
      cms::transform::Transform::create(coated, srgb, cms::Intent::RelativeColorimetric, true)
          .value();
  // The transform receives the RGB clamped to 0..1.
  Cmyk direct{};
  const float clamped[3] = {1.0f, 0.25f, 0.5f};
  to_cmyk.eval_fast(clamped, direct);
  EXPECT_EQ(rgb_to_cmyk({1.5f, 0.25f, 0.5f}), direct);
  Rgb back{};
  const float inks[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  to_rgb.eval_fast(inks, back);
  EXPECT_EQ(cmyk_to_rgb({0.1f, 0.2f, 0.3f, 0.4f}), back);
  // Paper white is sRGB white; red separates into magenta and yellow, not cyan.
  Rgb paper = cmyk_to_rgb({0, 0, 0, 0});
  for (float v : paper) {
    EXPECT_NEAR(v, 1.0f, 0.01f);
  }
  Cmyk red = rgb_to_cmyk({1, 0, 0});
  EXPECT_LT(red[0], 0.1f);
  EXPECT_GT(red[1], 0.8f);
  EXPECT_GT(red[2], 0.8f);
}

TEST(CmykSpace, ActiveSpaceConvertsWithClampedRgbAndRawInks) {
  auto space = make_space(7.0f);
  with_cmyk_space(space, [] {
    EXPECT_EQ(rgb_to_cmyk({-0.5f, 2.0f, 0.25f}), (Cmyk{0.0f, 1.0f, 0.25f, 7.0f}));
    Cmyk nan = rgb_to_cmyk({NAN_F, 0.0f, 0.0f});
    EXPECT_TRUE(std::isnan(nan[0]));
    EXPECT_EQ(cmyk_to_rgb({-1.0f, 2.0f, 0.5f, 0.0f}), (Rgb{-1.0f, 2.0f, 7.0f}));
  });
}

TEST(CmykSpace, NestsRestoresAndGivesResults) {
  auto outer = make_space(1.0f);
  auto inner = make_space(2.0f);
  int result = with_cmyk_space(outer, [&] {
    EXPECT_EQ(active_cmyk_space(), outer);
    with_cmyk_space(inner, [&] { EXPECT_EQ(cmyk_to_rgb({0, 0, 0, 0})[2], 2.0f); });
    with_cmyk_space(nullptr, [&] {
      EXPECT_EQ(active_cmyk_space(), nullptr);
      Rgb paper{};
      const float none[4] = {0, 0, 0, 0};
      cmyk_to_srgb_transform()->eval(none, paper.data());
      EXPECT_EQ(cmyk_to_rgb({0, 0, 0, 0}), paper);  // the defaults
    });
    EXPECT_EQ(cmyk_to_rgb({0, 0, 0, 0})[2], 1.0f);
    return 5;
  });
  EXPECT_EQ(result, 5);
  EXPECT_EQ(active_cmyk_space(), nullptr);

  int value = 3;
  int& ref = with_cmyk_space(outer, [&]() -> int& { return value; });
  EXPECT_EQ(&ref, &value);
}

TEST(CmykSpace, ExceptionRestoresThePreviousSpace) {
  auto outer = make_space(1.0f);
  auto inner = make_space(2.0f);
  with_cmyk_space(outer, [&] {
    EXPECT_THROW(with_cmyk_space(inner, [] { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_EQ(active_cmyk_space(), outer);
  });
}

TEST(CmykSpace, NewThreadsStartWithoutASpace) {
  auto space = make_space(1.0f);
  CmykSpaceRef seen = space;
  with_cmyk_space(space, [&] { std::thread([&] { seen = active_cmyk_space(); }).join(); });
  EXPECT_EQ(seen, nullptr);
}

// Two documents with different spaces and one without a space convert at the same time on the
// pool. The first two carry their space into every nested task; the third relies on pool threads
// having no space. A thread that waits for nested work while its space is set must not run the
// third kind's tasks with that space.
TEST(CmykSpace, ConcurrentDocumentsNeverMix) {
  auto a = make_space(10.0f);
  auto b = make_space(20.0f);
  constexpr std::size_t ITEMS = 600;
  constexpr std::int64_t ROWS = 64;
  std::vector<float> nested(ITEMS * ROWS, -1.0f);
  std::vector<float> after(ITEMS, -1.0f);
  base::parallel_for(ITEMS, [&](std::size_t i) {
    if (i % 3 == 2) {
      float sum = 0;
      for (int k = 0; k < 2000; ++k) {
        sum += cmyk_to_rgb({0, 0, 0, 0})[2];
      }
      after[i] = sum / 2000.0f;
      return;
    }
    CmykSpaceRef space = i % 3 == 0 ? a : b;
    with_cmyk_space(space, [&] {
      base::parallel_rows(
          0, ROWS,
          [&](std::int64_t r0, std::int64_t r1) {
            with_cmyk_space(space, [&] {
              for (std::int64_t r = r0; r < r1; ++r) {
                nested[i * ROWS + r] = cmyk_to_rgb({0, 0, 0, 0})[2];
              }
            });
          },
          1);
      after[i] = cmyk_to_rgb({0, 0, 0, 0})[2];
    });
  });
  for (std::size_t i = 0; i < ITEMS; ++i) {
    float expected = i % 3 == 0 ? 10.0f : (i % 3 == 1 ? 20.0f : 1.0f);
    ASSERT_EQ(after[i], expected) << "item " << i;
    if (i % 3 != 2) {
      for (std::int64_t r = 0; r < ROWS; ++r) {
        ASSERT_EQ(nested[i * ROWS + r], expected) << "item " << i << " row " << r;
      }
    }
  }
}

// A per-thread value made before the thread's CMYK cell is destroyed after it; converting from its
// destructor reaches a cell that is gone, which stops the program instead of reading freed state.
struct ConvertsWhenDestroyed {
  bool armed = false;
  ~ConvertsWhenDestroyed() {
    if (armed) {
      (void)cmyk_to_rgb({0, 0, 0, 0});
    }
  }
};
thread_local ConvertsWhenDestroyed LATE_CONVERTER;

using CmykSpaceDeathTest = testing::Test;

TEST(CmykSpaceDeathTest, ConvertingAfterTheCellIsGoneStops) {
  auto space = make_space(1.0f);
  EXPECT_DEATH(std::thread([&] {
                 LATE_CONVERTER.armed = true;
                 with_cmyk_space(space, [] { (void)cmyk_to_rgb({0, 0, 0, 0}); });
               }).join(),
               "while the thread was ending");
}

using Bytes = std::vector<std::uint8_t>;

struct CountingBuild {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  CmykSpaceCache::Outcome operator()(std::span<const std::uint8_t> bytes) const {
    ++*calls;
    if (bytes.empty() || bytes[0] != 'C') {
      return std::unexpected(CmykFallback{CmykFallback::Reason::Unreadable, "not a profile"});
    }
    return make_space(static_cast<float>(bytes.size()));
  }
};

TEST(CmykSpaceCache, KeysOnBufferIdentity) {
  CountingBuild build;
  CmykSpaceCache cache(build);
  EXPECT_EQ(cache.lookup(nullptr).error().reason, CmykFallback::Reason::NoProfile);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(*build.calls, 0);

  auto first = std::make_shared<const Bytes>(Bytes{'C', 'M'});
  auto twin = std::make_shared<const Bytes>(Bytes{'C', 'M'});
  CmykSpaceRef s1 = cache.lookup(first).value();
  EXPECT_EQ(cache.lookup(first).value(), s1);  // the very same space, built once
  EXPECT_EQ(*build.calls, 1);
  CmykSpaceRef s2 = cache.lookup(twin).value();
  EXPECT_NE(s1, s2);  // equal bytes, another buffer
  EXPECT_EQ(*build.calls, 2);

  auto junk = std::make_shared<const Bytes>(Bytes{'x'});
  EXPECT_EQ(cache.lookup(junk).error(),
            (CmykFallback{CmykFallback::Reason::Unreadable, "not a profile"}));
  EXPECT_EQ(cache.lookup(junk).error().reason, CmykFallback::Reason::Unreadable);
  EXPECT_EQ(*build.calls, 3);  // the failure is remembered too
  EXPECT_EQ(cache.size(), 3u);
}

TEST(CmykSpaceCache, PrunesDeadBuffersWhileActiveSpacesLiveOn) {
  CountingBuild build;
  CmykSpaceCache cache(build);
  auto keep = std::make_shared<const Bytes>(Bytes{'C'});
  auto drop = std::make_shared<const Bytes>(Bytes{'C', 'M', 'Y'});
  cache.lookup(keep);
  CmykSpaceRef space = cache.lookup(drop).value();
  with_cmyk_space(space, [&] {
    drop.reset();
    cache.lookup(keep);  // any lookup prunes
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cmyk_to_rgb({0, 0, 0, 0})[2], 3.0f);  // the space lives on while active
  });
  // A new buffer, even one allocated where the old one was, is built afresh.
  for (int i = 0; i < 8; ++i) {
    auto fresh = std::make_shared<const Bytes>(Bytes{'C', 'M', 'Y'});
    EXPECT_NE(cache.lookup(fresh).value(), space);
  }
  EXPECT_EQ(*build.calls, 10);
}

TEST(CmykSpaceCache, ConcurrentLookupsAgreeOnTheFirstEntry) {
  CountingBuild build;
  CmykSpaceCache cache(build);
  auto profile = std::make_shared<const Bytes>(Bytes{'C', 'M'});
  std::vector<CmykSpaceRef> seen(64);
  base::parallel_for(seen.size(), [&](std::size_t i) { seen[i] = cache.lookup(profile).value(); });
  CmykSpaceRef settled = cache.lookup(profile).value();
  EXPECT_EQ(settled, cache.lookup(profile).value());
  EXPECT_LE(cache.size(), static_cast<std::size_t>(*build.calls));
}

// The process-wide lookup: a document's own CMYK profile gets its own space; every other profile
// falls back with a reason the interface can show.
TEST(CmykSpace, ForProfileFallsBackWithAReason) {
  EXPECT_EQ(CmykSpace::for_profile(nullptr), nullptr);
  EXPECT_EQ(CmykSpace::lookup(nullptr).error().reason, CmykFallback::Reason::NoProfile);
  auto garbage = std::make_shared<const Bytes>(Bytes(128, 0));
  auto outcome = CmykSpace::lookup(garbage);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().reason, CmykFallback::Reason::Unreadable);
  EXPECT_EQ(CmykSpace::for_profile(garbage), nullptr);
  EXPECT_EQ(message(outcome.error()),
            "The document's colour profile could not be read (" + outcome.error().detail +
                "); CMYK colours are converted with the built-in coated CMYK profile instead.");
  EXPECT_FALSE(outcome.error().detail.empty());

  auto bytes_of = [](cms::builtin::Builtin b) {
    return std::make_shared<const Bytes>(*cms::builtin::profile(b).to_bytes());
  };
  EXPECT_EQ(CmykSpace::lookup(bytes_of(cms::builtin::Builtin::Srgb)).error().reason,
            CmykFallback::Reason::NotCmyk);
  EXPECT_EQ(CmykSpace::lookup(bytes_of(cms::builtin::Builtin::CoatedCmyk)).error().reason,
            CmykFallback::Reason::SameAsDefault);
  EXPECT_EQ(message({CmykFallback::Reason::SameAsDefault, {}}),
            "The document uses the built-in coated CMYK profile.");
}

// A CMYK document's own profile is honoured: its space converts through that profile, not the
// built-in one, also on worker threads that set it, while the defaults stay as they were.
TEST(CmykSpace, DocumentProfileIsHonoured) {
  // A heavier press: much more dot gain and a lower ink limit than the built-in coated profile.
  auto params = cms::synth::coated_params("Test press");
  params.dot_gain = {0.30, 0.30, 0.30, 0.32};
  params.tac = 2.4;
  params.a2b_grid = 9;
  params.b2a_grid = 17;
  auto press = cms::synth::cmyk_profile(params);
  auto bytes = std::make_shared<const Bytes>(*press.to_bytes());
  auto space = CmykSpace::for_profile(bytes);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->profile_hash, press.content_hash());
  EXPECT_EQ(CmykSpace::for_profile(bytes), space);

  const auto& srgb = cms::builtin::profile(cms::builtin::Builtin::Srgb);
  auto parsed = cms::profile::Profile::parse(*bytes).value();
  auto own =
      cms::transform::Transform::create(parsed, srgb, cms::Intent::RelativeColorimetric, true)
          .value();
  const Cmyk ink{0.5f, 0.4f, 0.3f, 0.2f};
  Rgb expected{};
  own.eval_fast(ink, expected);
  Rgb by_default = cmyk_to_rgb(ink);
  // More dot gain prints the same inks darker.
  EXPECT_LT(expected[1], by_default[1] - 0.02f);

  std::vector<Rgb> seen(64);
  with_cmyk_space(space, [&] {
    EXPECT_EQ(cmyk_to_rgb(ink), expected);
    auto carried = active_cmyk_space();
    base::parallel_for(seen.size(), [&](std::size_t i) {
      seen[i] = with_cmyk_space(carried, [&] { return cmyk_to_rgb(ink); });
    });
  });
  for (const Rgb& rgb : seen) {
    EXPECT_EQ(rgb, expected);
  }
  EXPECT_EQ(cmyk_to_rgb(ink), by_default);
}

}  // namespace
