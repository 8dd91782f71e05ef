// Built-in profiles, the synthetic coated CMYK model and its profile tables.
#include <gtest/gtest.h>

#include <cmath>

#include "cms/builtin.hpp"
#include "cms/synth.hpp"
#include "cms/write.hpp"

namespace ostrel::cms {
namespace {

using builtin::Builtin;
using profile::Profile;

TEST(Builtin, Identifiers) {
  for (Builtin b : builtin::ALL) {
    std::string id(builtin::id(b));
    std::string shouted;
    for (char c : id) {
      shouted += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(builtin::from_id(id), b) << id;
    EXPECT_EQ(builtin::from_id(" " + shouted + " "), b) << shouted;
  }
  struct Case {
    const char* text;
    std::optional<Builtin> value;
  } cases[] = {
      {"sRGB IEC61966-2.1", Builtin::Srgb},
      {"Ardora RGB (1998)-compatible (Horrim Vellary)", Builtin::ArdoraRgbCompat},
      {"ardora rgb", Builtin::ArdoraRgbCompat},
      {"LINEAR SRGB (HORRIM VELLARY)", Builtin::LinearSrgb},
      {"aces-cg", Builtin::AcesCg},
      {"", std::nullopt},
      {"display", std::nullopt},
      {"srgb2", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(builtin::from_id(c.text), c.value) << c.text;
  }
  EXPECT_EQ(builtin::default_for({profile::ColorSpace::Kind::Gray, 0}),
            &builtin::profile(Builtin::DotGain20Compat));
  EXPECT_EQ(builtin::default_for({profile::ColorSpace::Kind::Xyz, 0}), nullptr);
  EXPECT_EQ(builtin::default_for({profile::ColorSpace::Kind::Cmy, 0}), nullptr);
}

TEST(Builtin, ColorantsAndAdaptation) {
  math::Vec3 d50q = math::d50_quantized();
  for (Builtin b :
       {Builtin::Srgb, Builtin::DisplayP3, Builtin::ArdoraRgbCompat, Builtin::ProphotoCompat,
        Builtin::LinearSrgb, Builtin::AcesCg, Builtin::Rec2020}) {
    const Profile& p = builtin::profile(b);
    ASSERT_TRUE(p.colorants);
    for (int r = 0; r < 3; ++r) {
      const auto& row = (*p.colorants)[r];
      EXPECT_EQ(row[0] + row[1] + row[2], d50q[r]) << builtin::id(b);
    }
    EXPECT_EQ(p.chad.has_value(), b != Builtin::ProphotoCompat) << builtin::id(b);
    EXPECT_EQ(p.white_point, d50q);
  }
  // The published table, to four decimals.
  const auto& srgb = *builtin::profile(Builtin::Srgb).colorants;
  math::Mat3 want = {
      {{0.4360, 0.3851, 0.1431}, {0.2225, 0.7169, 0.0606}, {0.0139, 0.0971, 0.7139}}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(srgb[r][c], want[r][c], 5e-5);
    }
  }
  const auto& chad = *builtin::profile(Builtin::AcesCg).chad;
  EXPECT_NEAR(chad[0][0], 1.0342, 5e-5);
  EXPECT_NEAR(chad[2][2], 0.8130, 5e-5);
}

TEST(Builtin, RoundTripThroughWriterAndReader) {
  for (Builtin b : builtin::ALL) {
    const Profile& p = builtin::profile(b);
    auto reread = Profile::parse(*p.to_bytes());
    ASSERT_TRUE(reread) << builtin::id(b);
    EXPECT_EQ(write::encode(*reread), *p.to_bytes()) << builtin::id(b);
  }
  EXPECT_EQ(builtin::linear_gray().description, "Linear Gray (Horrim Vellary)");
}

TEST(Builtin, CodingIndependentCodePoints) {
  struct Case {
    std::uint16_t primaries;
    std::uint16_t transfer;
    bool float_linear;
    std::optional<std::string> description;
  } cases[] = {
      {1, 13, false, "sRGB IEC61966-2.1"},
      {1, 16, false, std::nullopt},
      {1, 1, false, "BT.709 BT.709 curve (Horrim Vellary)"},
      {1, 5, false, "BT.709 gamma 2.8 (Horrim Vellary)"},
      {1, 13, true, "Linear sRGB (Horrim Vellary)"},
      {2, 13, false, std::nullopt},
      {9, 14, false, "Rec. ITU-R BT.2020 (Horrim Vellary)"},
      {9, 13, true, "Rec. ITU-R BT.2020 linear (Horrim Vellary)"},
      {12, 16, true, "Display P3 linear (Horrim Vellary)"},
      {12, 13, false, "Display P3"},
      {12, 4, false, "Display P3 gamma 2.2 (Horrim Vellary)"},
  };
  for (const auto& c : cases) {
    auto p = builtin::cicp_rgb(c.primaries, c.transfer, c.float_linear);
    ASSERT_EQ(p.has_value(), c.description.has_value()) << c.primaries << "/" << c.transfer;
    if (p) {
      EXPECT_EQ(p->description, *c.description);
    }
  }
  // A copy shares the bytes of the catalogue profile.
  EXPECT_EQ(builtin::cicp_rgb(1, 13, false)->encoded, builtin::profile(Builtin::Srgb).encoded);
}

TEST(SyntheticCmyk, InkModel) {
  synth::CmykModel m = synth::CmykModel::coated({0.14, 0.14, 0.14, 0.17});
  EXPECT_NEAR(m.paper[0], 0.8448159, 1e-7);
  EXPECT_NEAR(m.paper[1], 0.8761833, 1e-7);
  EXPECT_NEAR(m.paper[2], 0.7456608, 1e-7);
  struct Case {
    synth::Inks inks;
    math::Vec3 lab;
  } cases[] = {
      {{0, 0, 0, 0}, {100, 0, 0}},
      {{0, 0, 0, 1}, {17.441, 0.000, 0.596}},
      {{1, 1, 1, 1}, {6.030, 0.000, 0.079}},
      {{1, 0, 0, 0}, {58.198, -38.667, -50.389}},
      {{1.3, -0.2, 0, 0}, {58.198, -38.667, -50.389}},
  };
  for (const auto& c : cases) {
    math::Vec3 lab = m.lab(c.inks);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(lab[k], c.lab[k], 5e-4) << c.inks[0] << " " << k;
    }
  }
  synth::Cmy limited = synth::ink_limit({1, 1, 1}, 2.05);
  EXPECT_NEAR(limited[0], 1 - 0.95 / 3, 1e-12);

  // A reachable colour is found to well within delta E 0.001 and the search stops there.
  synth::CmykParams params = synth::coated_params("t");
  math::Vec3 target = m.lab({0.1, 0.5, 0.3, 0});
  synth::Separation s = synth::separate(m, params, target, std::nullopt);
  EXPECT_LT(s.delta_e, 0.001);
  EXPECT_EQ(s.inks[3], 0.0);  // grey component 0.2 or less: no black
  synth::Separation grey = synth::separate(m, params, {40, 0, 0}, std::nullopt);
  EXPECT_GT(grey.inks[3], 0.0);
  EXPECT_LE(grey.inks[0] + grey.inks[1] + grey.inks[2] + grey.inks[3], 3.0 + 1e-9);
}

TEST(SyntheticCmyk, GamutCompression) {
  synth::CmykModel m = synth::CmykModel::coated({0.14, 0.14, 0.14, 0.17});
  synth::Gbd g = synth::Gbd::build(m, 3.0);
  EXPECT_NEAR(g.l_min, 6.0856, 1e-3);
  math::Vec3 neutral = g.compress({50, 0, 0});
  EXPECT_DOUBLE_EQ(neutral[0], g.l_min + (100 - g.l_min) * 0.5);
  EXPECT_EQ(neutral[1], 0.0);
  EXPECT_EQ(g.compress({0, 0, 0})[0], g.l_min);
  EXPECT_DOUBLE_EQ(g.compress({100, 0, 0})[0], 100.0);
  // Far outside, the chroma approaches the boundary but never passes it; just below 2 pi the
  // hue interpolates between the last bin and the first.
  math::Vec3 wild = g.compress({60, 300, -1e-9});
  math::Vec3 edge = g.compress({60, 300, -2});
  EXPECT_LT(std::hypot(wild[1], wild[2]), 200.0);
  EXPECT_NEAR(std::hypot(wild[1], wild[2]), std::hypot(edge[1], edge[2]), 5.0);
}

TEST(SyntheticCmyk, CoatedProfileTables) {
  const Profile& coated = builtin::profile(Builtin::CoatedCmyk);
  EXPECT_EQ(coated.description, "Ostrel Coated CMYK (synthetic, 300% TAC, medium GCR)");
  EXPECT_NE(coated.description, builtin::description(Builtin::CoatedCmyk));
  const auto& b = *coated.to_bytes();
  ASSERT_EQ(b.size(), 236844u);
  EXPECT_EQ(b[131], 9);
  auto entry = [&](int i) {
    std::size_t at = 132 + 12 * static_cast<std::size_t>(i);
    auto u32 = [&](std::size_t o) {
      return (b[o] << 24) | (b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3];
    };
    return std::array<int, 2>{u32(at + 4), u32(at + 8)};
  };
  // desc, cprt, wtpt, A2B0..2 sharing one lut16, B2A0 and B2A2 sharing another, B2A1 its own.
  EXPECT_EQ(entry(3), entry(4));
  EXPECT_EQ(entry(3), entry(5));
  EXPECT_EQ(entry(3)[1], 87926);
  EXPECT_EQ(entry(6), entry(8));
  EXPECT_NE(entry(6), entry(7));
  EXPECT_EQ(entry(6)[1], 74168);
  EXPECT_EQ(entry(7)[1], 74168);
  EXPECT_NEAR(coated.white_point[0], 0xD846 / 65536.0, 1e-9);
  EXPECT_NEAR(coated.white_point[2], 0xBEE4 / 65536.0, 1e-9);

  auto node16 = [](const profile::Lut& lut, std::size_t k) {
    const auto& t = std::get<pipeline::stage::Clut>(lut.stages[1]).table;
    return write::sample16(t.samples[k]);
  };
  // Paper: L* 100 in the legacy encoding.
  EXPECT_EQ(node16(*coated.a2b[0], 0), 65280);
  EXPECT_EQ(node16(*coated.a2b[0], 1), 32768);
  EXPECT_NEAR(std::get<pipeline::stage::Clut>(coated.a2b[0]->stages[1]).table.samples.end()[-3] *
                  100.390625,
              6.03, 0.01);
  // First node of the Lab-to-device tables: L* 0, a* -128, b* -128.
  std::array<int, 4> colorimetric{};
  std::array<int, 4> perceptual{};
  for (int k = 0; k < 4; ++k) {
    colorimetric[k] = node16(*coated.b2a[1], static_cast<std::size_t>(k));
    perceptual[k] = node16(*coated.b2a[0], static_cast<std::size_t>(k));
  }
  EXPECT_EQ(colorimetric, (std::array<int, 4>{65535, 0, 0, 0}));
  std::array<int, 4> want = {65535, 31801, 23697, 53253};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(perceptual[k], want[k], 1) << k;
  }

  synth::CmykParams params = synth::coated_params("x");
  EXPECT_EQ(synth::decode_v2({1, 1, 1}), (math::Vec3{100.390625, 127.99609375, 127.99609375}));
  EXPECT_EQ(synth::decode_v2({0, 0, 0}), (math::Vec3{0, -128, -128}));
  EXPECT_EQ(synth::encode_v2({101, -200, 128}), (std::array<float, 3>{1, 0, 1}));
  EXPECT_EQ(params.b2a_grid, 21u);
}

}  // namespace
}  // namespace ostrel::cms
