// A second ICC implementation (LittleCMS, test-only) reads every built-in profile as written by
// our writer and agrees with our transforms: RGB to RGB matrix-shaper pairs in 8-bit, 16-bit and
// float, RGB to the coated CMYK profile for every intent.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <memory>

#include "cms/builtin.hpp"
#include "cms/transform.hpp"

namespace ostrel::cms {
namespace {

using builtin::Builtin;
using transform::Transform;

struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
struct TransformCloser {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};
using LcmsProfile = std::unique_ptr<void, ProfileCloser>;
using LcmsTransform = std::unique_ptr<void, TransformCloser>;

// The bytes our writer made. `as_v2` marks them version 2.1: LittleCMS compensates the black
// point of version 4 profiles in perceptual and saturation whatever it is asked, and the
// comparison is without compensation.
LcmsProfile open(Builtin b, bool as_v2 = false) {
  std::vector<std::uint8_t> bytes = *builtin::profile(b).to_bytes();
  if (as_v2) {
    bytes[8] = 2;
    bytes[9] = 0x10;
  }
  return LcmsProfile(
      cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size())));
}

// `exact` asks LittleCMS to evaluate its pipeline without precalculated tables.
LcmsTransform lcms(const LcmsProfile& src, cmsUInt32Number in, const LcmsProfile& dst,
                   cmsUInt32Number out, Intent intent, bool exact = true) {
  cmsUInt32Number flags = cmsFLAGS_NOCACHE | (exact ? cmsFLAGS_NOOPTIMIZE : 0);
  return LcmsTransform(cmsCreateTransform(src.get(), in, dst.get(), out,
                                          static_cast<cmsUInt32Number>(intent), flags));
}

// A grid of RGB colours plus a few scattered ones.
std::vector<std::array<float, 3>> rgb_samples() {
  std::vector<std::array<float, 3>> out;
  for (int r = 0; r < 9; ++r) {
    for (int g = 0; g < 9; ++g) {
      for (int b = 0; b < 9; ++b) {
        out.push_back({r / 8.0f, g / 8.0f, b / 8.0f});
      }
    }
  }
  for (int i = 0; i < 300; ++i) {
    out.push_back({static_cast<float>((i * 37) % 256) / 255.0f,
                   static_cast<float>((i * 101 + 7) % 256) / 255.0f,
                   static_cast<float>((i * 53 + 91) % 256) / 255.0f});
  }
  return out;
}

double delta_e2000(const cmsCIELab& a, const cmsCIELab& b) {
  return cmsCIE2000DeltaE(&a, &b, 1, 1, 1);
}

// Lab of device colours of a profile, through LittleCMS, for comparing results in one space.
std::vector<cmsCIELab> to_lab(const LcmsProfile& p, cmsUInt32Number format,
                              const std::vector<float>& values) {
  LcmsProfile lab(cmsCreateLab4Profile(nullptr));
  LcmsTransform t(cmsCreateTransform(p.get(), format, lab.get(), TYPE_Lab_DBL,
                                     INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
  std::size_t channels = T_CHANNELS(format);
  std::size_t n = values.size() / channels;
  std::vector<cmsCIELab> out(n);
  cmsDoTransform(t.get(), values.data(), out.data(), static_cast<cmsUInt32Number>(n));
  return out;
}

TEST(LittleCms, ReadsEveryBuiltinAndAgreesOnLab) {
  LcmsProfile lab(cmsCreateLab4Profile(nullptr));
  const auto& our_lab = builtin::profile(Builtin::LabD50);
  for (Builtin b : builtin::ALL) {
    LcmsProfile p = open(b);
    ASSERT_TRUE(p) << builtin::id(b);
    const auto& ours = builtin::profile(b);
    EXPECT_EQ(cmsGetColorSpace(p.get()),
              static_cast<cmsColorSpaceSignature>(ours.color_space.sig()));
    std::size_t channels = ours.channels();
    cmsUInt32Number format = channels == 1          ? TYPE_GRAY_FLT
                             : channels == 4        ? TYPE_CMYK_FLT
                             : b == Builtin::LabD50 ? TYPE_Lab_FLT
                                                    : TYPE_RGB_FLT;
    LcmsTransform t(cmsCreateTransform(p.get(), format, lab.get(), TYPE_Lab_DBL,
                                       INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
    ASSERT_TRUE(t) << builtin::id(b);
    auto mine = Transform::create(ours, our_lab, Intent::RelativeColorimetric, false);
    ASSERT_TRUE(mine) << builtin::id(b);
    for (float v : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f}) {
      std::array<float, 16> device{};
      for (std::size_t k = 0; k < channels; ++k) {
        device[k] = (b == Builtin::LabD50 && k > 0) ? 0.5f + (v - 0.5f) / 2 : v * (1.0f - 0.1f * k);
      }
      std::array<float, 16> device_lcms = device;
      if (b == Builtin::CoatedCmyk) {
        for (std::size_t k = 0; k < 4; ++k) {
          device_lcms[k] = device[k] * 100.0f;  // LittleCMS float CMYK is 0..100
        }
      }
      if (b == Builtin::LabD50) {
        device_lcms = {device[0] * 100.0f, device[1] * 255.0f - 128.0f,
                       device[2] * 255.0f - 128.0f};
      }
      cmsCIELab expected{};
      cmsDoTransform(t.get(), device_lcms.data(), &expected, 1);
      std::array<float, 16> out{};
      mine->eval(device, out);
      cmsCIELab got{out[0] * 100.0, out[1] * 255.0 - 128.0, out[2] * 255.0 - 128.0};
      EXPECT_LT(delta_e2000(expected, got), 0.05) << builtin::id(b) << " at " << v;
    }
  }
}

TEST(LittleCms, RgbToRgbMatrixShaperPairs) {
  std::pair<Builtin, Builtin> pairs[] = {
      {Builtin::Srgb, Builtin::DisplayP3},       {Builtin::DisplayP3, Builtin::Srgb},
      {Builtin::Srgb, Builtin::ArdoraRgbCompat}, {Builtin::ProphotoCompat, Builtin::Srgb},
      {Builtin::Rec2020, Builtin::Srgb},         {Builtin::LinearSrgb, Builtin::AcesCg},
  };
  auto samples = rgb_samples();
  for (auto [s, d] : pairs) {
    LcmsProfile src = open(s);
    LcmsProfile dst = open(d);
    auto mine = Transform::create(builtin::profile(s), builtin::profile(d),
                                  Intent::RelativeColorimetric, false);
    ASSERT_TRUE(mine);
    ASSERT_TRUE(std::holds_alternative<transform::core::Shaper>(mine->core));
    std::string name = std::string(builtin::id(s)) + " to " + std::string(builtin::id(d));

    std::vector<std::uint8_t> in8;
    std::vector<std::uint16_t> in16;
    std::vector<float> inf;
    for (const auto& c : samples) {
      for (float v : c) {
        in8.push_back(static_cast<std::uint8_t>(v * 255.0f + 0.5f));
        in16.push_back(static_cast<std::uint16_t>(v * 65535.0f + 0.5f));
        inf.push_back(v);
      }
    }
    std::size_t n = samples.size();
    std::vector<std::uint8_t> ours8(in8.size());
    std::vector<std::uint8_t> theirs8(in8.size());
    ASSERT_TRUE(mine->convert_u8(in8, 3, ours8, 3, false));
    cmsDoTransform(lcms(src, TYPE_RGB_8, dst, TYPE_RGB_8, Intent::RelativeColorimetric).get(),
                   in8.data(), theirs8.data(), static_cast<cmsUInt32Number>(n));
    int worst8 = 0;
    for (std::size_t i = 0; i < in8.size(); ++i) {
      worst8 = std::max(worst8, std::abs(ours8[i] - theirs8[i]));
    }
    EXPECT_LE(worst8, 1) << name;

    std::vector<std::uint16_t> ours16(in16.size());
    std::vector<std::uint16_t> theirs16(in16.size());
    mine->run_u16(in16, 3, ours16, 3, 0);
    cmsDoTransform(lcms(src, TYPE_RGB_16, dst, TYPE_RGB_16, Intent::RelativeColorimetric).get(),
                   in16.data(), theirs16.data(), static_cast<cmsUInt32Number>(n));
    int worst16 = 0;
    for (std::size_t i = 0; i < in16.size(); ++i) {
      worst16 = std::max(worst16, std::abs(ours16[i] - theirs16[i]));
    }
    EXPECT_LE(worst16, 32) << name;

    std::vector<float> oursf(inf.size());
    std::vector<float> theirsf(inf.size());
    ASSERT_TRUE(mine->convert_f32(inf, 3, oursf, 3, false));
    cmsDoTransform(lcms(src, TYPE_RGB_FLT, dst, TYPE_RGB_FLT, Intent::RelativeColorimetric).get(),
                   inf.data(), theirsf.data(), static_cast<cmsUInt32Number>(n));
    auto a = to_lab(dst, TYPE_RGB_FLT, oursf);
    auto b = to_lab(dst, TYPE_RGB_FLT, theirsf);
    double worst = 0;
    for (std::size_t i = 0; i < n; ++i) {
      worst = std::max(worst, delta_e2000(a[i], b[i]));
    }
    EXPECT_LE(worst, 0.5) << name;
  }
}

TEST(LittleCms, RgbToCoatedCmykEveryIntent) {
  LcmsProfile src = open(Builtin::Srgb, true);
  LcmsProfile dst = open(Builtin::CoatedCmyk, true);
  auto samples = rgb_samples();
  std::size_t n = samples.size();
  std::vector<std::uint8_t> in8;
  std::vector<float> inf;
  for (const auto& c : samples) {
    for (float v : c) {
      in8.push_back(static_cast<std::uint8_t>(v * 255.0f + 0.5f));
      inf.push_back(v);
    }
  }
  for (Intent intent : {Intent::Perceptual, Intent::RelativeColorimetric, Intent::Saturation,
                        Intent::AbsoluteColorimetric}) {
    auto mine = Transform::create(builtin::profile(Builtin::Srgb),
                                  builtin::profile(Builtin::CoatedCmyk), intent, false);
    ASSERT_TRUE(mine);
    std::vector<std::uint8_t> ours8(4 * n);
    std::vector<std::uint8_t> theirs8(4 * n);
    ASSERT_TRUE(mine->convert_u8(in8, 3, ours8, 4, false));
    // Eight-bit lookup-table conversions are table approximations on both sides (the exact
    // reference is the float comparison below): compared with LittleCMS's own precalculated
    // 8-bit path.
    cmsDoTransform(lcms(src, TYPE_RGB_8, dst, TYPE_CMYK_8, intent, false).get(), in8.data(),
                   theirs8.data(), static_cast<cmsUInt32Number>(n));
    int worst8 = 0;
    for (std::size_t i = 0; i < 4 * n; ++i) {
      worst8 = std::max(worst8, std::abs(ours8[i] - theirs8[i]));
    }
    EXPECT_LE(worst8, 1) << intent::id(intent);

    std::vector<float> oursf(4 * n);
    std::vector<float> theirsf(4 * n);
    ASSERT_TRUE(mine->convert_f32(inf, 3, oursf, 4, false));
    cmsDoTransform(lcms(src, TYPE_RGB_FLT, dst, TYPE_CMYK_FLT, intent).get(), inf.data(),
                   theirsf.data(), static_cast<cmsUInt32Number>(n));
    for (float& v : oursf) {
      v *= 100.0f;
    }
    auto a = to_lab(dst, TYPE_CMYK_FLT, oursf);
    auto b = to_lab(dst, TYPE_CMYK_FLT, theirsf);
    double worst = 0;
    for (std::size_t i = 0; i < n; ++i) {
      worst = std::max(worst, delta_e2000(a[i], b[i]));
    }
    EXPECT_LE(worst, 0.5) << intent::id(intent);
  }
}

}  // namespace
}  // namespace ostrel::cms
