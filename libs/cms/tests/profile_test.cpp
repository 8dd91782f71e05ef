// The profile model: vocabulary, identity and capability queries, stage lists to and from the
// connection space, the writer, colour comparison and the parse cache.
#include <gtest/gtest.h>

#include "cms/builtin.hpp"
#include "cms/profile.hpp"
#include "cms/write.hpp"
#include "icc_fixture.hpp"

namespace ostrel::cms {
namespace {

using namespace test;
using profile::ColorSpace;
using profile::Profile;
using profile::ProfileClass;

TEST(ProfileModel, Vocabulary) {
  using K = ColorSpace::Kind;
  struct Case {
    const char* sig;
    ColorSpace space;
    const char* name;
  } cases[] = {
      {"7CLR", {K::Color, 7}, "Color(7)"},
      {"FCLR", {K::Color, 15}, "Color(15)"},
      {"1CLR", {K::Unknown, sig4("1CLR")}, nullptr},
      {"GCLR", {K::Unknown, sig4("GCLR")}, nullptr},
      {"RGB ", {K::Rgb, 0}, "Rgb"},
      {"rgb ", {K::Unknown, sig4("rgb ")}, nullptr},
      {"CMYK", {K::Cmyk, 0}, "Cmyk"},
      {"ABCD", {K::Unknown, 1094861636}, "Unknown(1094861636)"},
  };
  for (const auto& c : cases) {
    ColorSpace s = ColorSpace::from_sig(sig4(c.sig));
    EXPECT_EQ(s, c.space) << c.sig;
    EXPECT_EQ(s.sig(), sig4(c.sig));
    if (c.name) {
      EXPECT_EQ(s.name(), c.name);
    }
  }
  EXPECT_EQ(ColorSpace({K::Color, 12}).sig(), sig4("CCLR"));
  EXPECT_EQ(ProfileClass::from_sig(sig4("abst")).kind, ProfileClass::Kind::Abstract);
  EXPECT_EQ(ProfileClass::from_sig(sig4("wxyz")).sig(), sig4("wxyz"));

  EXPECT_EQ(intent::parse("  Perceptual "), Intent::Perceptual);
  for (const char* text :
       {"Relative Colorimetric", "relative-colorimetric", "RELATIVE_colorimetric"}) {
    EXPECT_EQ(intent::parse(text), Intent::RelativeColorimetric) << text;
  }
  for (const char* text : {"abs", "4", ""}) {
    EXPECT_FALSE(intent::parse(text)) << text;
  }
  EXPECT_EQ(intent::from_u32(3), Intent::AbsoluteColorimetric);
  EXPECT_FALSE(intent::from_u32(4));
  EXPECT_EQ(intent::id(Intent::AbsoluteColorimetric), "absolute");
}

Profile parsed(const Icc& icc) {
  auto p = Profile::parse(icc.build());
  EXPECT_TRUE(p) << (p ? "" : p.error().message());
  return *p;
}

TEST(ProfileModel, IdentityAndCapabilities) {
  Icc base{.tags = {{"desc", mluc_tag({{"en", u"One"}})}, {"wtpt", xyz_tag(0.95, 1, 1.09)}}};
  Profile a = parsed(base);
  Profile clone = a;
  EXPECT_TRUE(Profile::same_bytes(a, clone));
  Profile again = parsed(base);
  EXPECT_TRUE(Profile::same_bytes(a, again));
  Icc other = base;
  other.tags[0].body = mluc_tag({{"en", u"Two"}});
  EXPECT_FALSE(Profile::same_bytes(a, parsed(other)));

  // The hash is computed once; a clone keeps a computed hash and leaves an uncomputed one.
  Profile fresh = parsed(base);
  Profile early = fresh;
  EXPECT_FALSE(early.hash.ready());
  std::uint64_t h = fresh.content_hash();
  Profile late = fresh;
  EXPECT_TRUE(late.hash.ready());
  EXPECT_EQ(late.content_hash(), h);

  // Version 2 display profiles report D50 whatever their wtpt says.
  Icc v2 = base;
  v2.major = 2;
  EXPECT_EQ(parsed(v2).media_white(), math::D50);
  EXPECT_NEAR(parsed(base).media_white()[2], 1.09, 1e-4);
  v2.cls = "prtr";
  EXPECT_NEAR(parsed(v2).media_white()[0], 0.95, 1e-4);

  Icc only_a2b0{.tags = {{"A2B0", mft2(3, 3, 2)}}};
  Profile t = parsed(only_a2b0);
  EXPECT_TRUE(t.supports_intent(Intent::Perceptual, true));
  EXPECT_FALSE(t.supports_intent(Intent::Saturation, true));
  EXPECT_TRUE(t.supports_intent(Intent::Saturation, false));

  Icc gray_with_table{.space = "GRAY", .tags = {{"kTRC", curv({})}, {"A2B0", mft2(1, 3, 2)}}};
  EXPECT_FALSE(parsed(gray_with_table).is_matrix_shaper());
  EXPECT_TRUE(builtin::profile(builtin::Builtin::SGray).is_matrix_shaper());

  // Re-encoding replaces the bytes the profile was read from.
  Profile re = Profile(a).with_encoded_bytes();
  EXPECT_EQ(*re.encoded, write::encode(a));
  EXPECT_NE(re.content_hash(), a.content_hash());
}

TEST(ProfileModel, StagesToAndFromTheConnectionSpace) {
  using namespace pipeline::stage;
  auto kinds = [](const std::vector<pipeline::Stage>& stages) {
    std::vector<std::size_t> k;
    for (const auto& s : stages) {
      k.push_back(s.index());
    }
    return k;
  };
  const Profile& srgb = builtin::profile(builtin::Builtin::Srgb);
  Icc rgb_lab{.pcs = "Lab ",
              .tags = {{"rXYZ", xyz_tag(0.4, 0.2, 0.02)},
                       {"gXYZ", xyz_tag(0.4, 0.7, 0.1)},
                       {"bXYZ", xyz_tag(0.15, 0.06, 0.7)},
                       {"rTRC", curv({})},
                       {"gTRC", curv({})},
                       {"bTRC", curv({})}}};
  auto shaper = parsed(rgb_lab).device_to_pcs(Intent::Perceptual);
  ASSERT_TRUE(shaper);
  EXPECT_EQ(shaper->pcs, profile::Pcs::Xyz);
  EXPECT_EQ(kinds(shaper->stages), (std::vector<std::size_t>{0, 2}));

  // A table wins over the matrix/TRC set; absolute colorimetric uses A2B1.
  Icc tables = rgb_lab;
  tables.tags.push_back({"A2B0", mft2(3, 3, 2)});
  tables.tags.push_back({"A2B1", mft2(3, 3, 3)});
  Profile with_tables = parsed(tables);
  auto perceptual = with_tables.device_to_pcs(Intent::Saturation);
  EXPECT_EQ(std::get<Clut>(perceptual->stages[1]).table.grid[0], 2u);
  EXPECT_EQ(perceptual->stages.back().index(), 8u);  // DecodeLabV2 after a lut16 table
  auto absolute = with_tables.device_to_pcs(Intent::AbsoluteColorimetric);
  EXPECT_EQ(std::get<Clut>(absolute->stages[1]).table.grid[0], 3u);

  auto back = srgb.pcs_to_device(Intent::RelativeColorimetric);
  EXPECT_EQ(kinds(back->stages), (std::vector<std::size_t>{2, 1}));

  Icc gray_lab{.space = "GRAY", .pcs = "Lab ", .tags = {{"kTRC", curv({})}}};
  Profile gray = parsed(gray_lab);
  pipeline::Pipeline p(1, gray.device_to_pcs(Intent::Perceptual)->stages);
  std::array<float, 16> in = {1.0f};
  std::array<float, 16> out{};
  p.eval(in, out);
  EXPECT_EQ(out[0], 100.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_FALSE(gray.gray_as_rgb());

  struct Failure {
    Icc icc;
    bool to_pcs;
    const char* message;
  } failures[] = {
      {Icc{}, true, "unsupported ICC feature: RGB profile without matrix/TRC or AToB tags"},
      {Icc{}, false, "unsupported ICC feature: RGB profile without matrix/TRC or BToA tags"},
      {Icc{.space = "GRAY"}, false, "unsupported ICC feature: gray profile without kTRC"},
      {Icc{.space = "CMYK"}, false, "unsupported ICC feature: Cmyk profile without BToA tags"},
      {Icc{.space = "6CLR"}, true, "unsupported ICC feature: Color(6) profile without AToB tags"},
      {Icc{.tags = {{"rXYZ", xyz_tag(1, 1, 1)},
                    {"gXYZ", xyz_tag(1, 1, 1)},
                    {"bXYZ", xyz_tag(0, 0, 1)},
                    {"rTRC", curv({})},
                    {"gTRC", curv({})},
                    {"bTRC", curv({})}}},
       false, "invalid ICC profile: singular colorant matrix"},
  };
  for (const auto& f : failures) {
    Profile q = parsed(f.icc);
    auto r = f.to_pcs ? q.device_to_pcs(Intent::Perceptual) : q.pcs_to_device(Intent::Perceptual);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), f.message);
  }
}

TEST(ProfileModel, GrayAsRgb) {
  const Profile& gray = builtin::profile(builtin::Builtin::GrayGamma22);
  auto rgb = gray.gray_as_rgb();
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->description, "Gray Gamma 2.2 (Horrim Vellary) (as RGB)");
  EXPECT_FALSE(rgb->encoded);
  // Equal device values give the gray profile's XYZ.
  pipeline::Pipeline g(1, gray.device_to_pcs(Intent::Perceptual)->stages);
  pipeline::Pipeline r(3, rgb->device_to_pcs(Intent::Perceptual)->stages);
  std::array<float, 16> gv = {0.4f};
  std::array<float, 16> rv = {0.4f, 0.4f, 0.4f};
  std::array<float, 16> go{};
  std::array<float, 16> ro{};
  g.eval(gv, go);
  r.eval(rv, ro);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(go[k], ro[k], 1e-6);
  }
  auto written = Profile::parse(write::encode(*rgb));
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->trc && written->colorants);
  EXPECT_FALSE(written->gray_trc);
}

TEST(ProfileWriter, LayoutAndEncodings) {
  Profile p;
  p.description = "abc";
  p.cprt_text = "de";
  std::vector<std::uint8_t> b = write::encode(p);
  EXPECT_EQ(b.size(), 132u + 36 + 36 + 32 + 20);
  EXPECT_EQ((b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]), static_cast<int>(b.size()));
  EXPECT_EQ(b[8], 4);
  EXPECT_EQ(b[9], 0x30);
  p.cprt_text = "abc";
  b = write::encode(p);
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 132 + 4, b.begin() + 132 + 12),
            std::vector<std::uint8_t>(b.begin() + 144 + 4, b.begin() + 144 + 12));
  EXPECT_EQ(write::mluc("").size(), 28u);

  std::vector<std::uint8_t> gamma = write::curve_elem(curve::gamma(2.2));
  EXPECT_EQ(gamma.size(), 16u);
  EXPECT_EQ(std::vector<std::uint8_t>(gamma.begin() + 12, gamma.end()),
            (std::vector<std::uint8_t>{0x00, 0x02, 0x33, 0x33}));
  EXPECT_EQ(write::sample16(1.2), 65535);
  EXPECT_EQ(write::sample16(-0.1), 0);
  EXPECT_EQ(write::sample16(0.5), 32768);
  EXPECT_EQ(write::s15_fixed16(1e12), INT32_MAX);

  std::vector<curve::Curve> mixed = {curve::table(std::vector<float>(256)), curve::gamma(2),
                                     curve::gamma(2)};
  EXPECT_EQ(write::table_len(mixed), 1024u);
  EXPECT_EQ(write::table_len(std::vector<curve::Curve>{curve::table(std::vector<float>(5000))}),
            4096u);

  // Three equal TRCs share one body.
  const Profile& srgb = builtin::profile(builtin::Builtin::Srgb);
  auto bytes = srgb.to_bytes();
  Profile reread = *Profile::parse(*bytes);
  EXPECT_EQ(write::encode(reread), *bytes);
}

TEST(ProfileWriter, ElementTables) {
  using namespace pipeline::stage;
  clut::Clut table({2, 2, 2}, 3, std::vector<float>(24, 0.5f));
  std::vector<curve::Curve> three(3, curve::identity());
  Profile p;
  p.color_space = {ColorSpace::Kind::Rgb, 0};
  p.a2b[0] =
      profile::Lut{{Curves{three}, Clut{table}, Curves{three}}, 3, 3, profile::LutKind::LutAb};
  p.b2a[0] = profile::Lut{{Matrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, 3, 3}, Curves{three}},
                          3,
                          3,
                          profile::LutKind::LutAb};
  std::vector<std::uint8_t> b = write::encode(p);
  auto back = Profile::parse(b);
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->a2b[0]);
  EXPECT_FALSE(back->b2a[0]);  // a BToA table must start with its B curves
  // Offsets: B at 32, no matrix, no M, CLUT after the B curves, A after the CLUT.
  std::size_t tag =
      (b[132 + 36 + 4] << 24) | (b[132 + 36 + 5] << 16) | (b[132 + 36 + 6] << 8) | b[132 + 36 + 7];
  auto off = [&](int k) {
    std::size_t at = tag + 12 + 4 * static_cast<std::size_t>(k);
    return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
  };
  EXPECT_EQ(off(0), 32);
  EXPECT_EQ(off(1), 0);
  EXPECT_EQ(off(2), 0);
  EXPECT_EQ(off(3), 32 + 3 * 12);
  EXPECT_EQ(off(4), 32 + 36 + 20 + 48);
}

TEST(ProfileCompare, SameColorsAndDestinations) {
  Icc base{.tags = {{"desc", mluc_tag({{"en", u"One"}})},
                    {"rXYZ", xyz_tag(0.4361, 0.2225, 0.0139)},
                    {"gXYZ", xyz_tag(0.3851, 0.7169, 0.0971)},
                    {"bXYZ", xyz_tag(0.1431, 0.0606, 0.7141)},
                    {"rTRC", para(0, {2.2})},
                    {"gTRC", {}, 4},
                    {"bTRC", {}, 4}}};
  Icc renamed = base;
  renamed.tags[0].body = mluc_tag({{"en", u"Two"}});
  Profile a = parsed(base);
  Profile b = parsed(renamed);
  EXPECT_FALSE(Profile::same_bytes(a, b));
  EXPECT_TRUE(Profile::same_colors(a, b));
  Icc darker = base;
  darker.tags[4].body = para(0, {2.4});
  EXPECT_FALSE(Profile::same_colors(a, parsed(darker)));
  EXPECT_FALSE(Profile::same_colors(a, builtin::profile(builtin::Builtin::GrayGamma22)));
  EXPECT_FALSE(Profile::same_colors(parsed(Icc{.space = "ABCD"}),
                                    parsed(Icc{.space = "ABCD", .intent = 1})));
  EXPECT_FALSE(Profile::same_colors(parsed(Icc{.space = "CMYK"}),
                                    parsed(Icc{.space = "CMYK", .intent = 1})));

  // A missing B2A1 falls back to B2A0; without any way back the profile is no destination.
  Icc missing_b2a1{.space = "GRAY", .tags = {{"B2A0", mft2(3, 1, 2)}, {"B2A2", {}, 0}}};
  EXPECT_TRUE(parsed(missing_b2a1).can_be_destination());
  EXPECT_FALSE(
      parsed(Icc{.space = "GRAY", .tags = {{"A2B0", mft2(1, 3, 2)}}}).can_be_destination());
  EXPECT_TRUE(builtin::profile(builtin::Builtin::Srgb).can_be_destination());
}

TEST(ProfileCompare, ParseCacheKeysByBuffer) {
  Bytes data = Icc{.tags = {{"wtpt", xyz_tag(0.5, 0.5, 0.5)}}}.build();
  auto one = std::make_shared<const std::vector<std::uint8_t>>(data);
  auto two = std::make_shared<const std::vector<std::uint8_t>>(data);
  auto first = profile::profile_from_bytes(one);
  auto again = profile::profile_from_bytes(one);
  auto other = profile::profile_from_bytes(two);
  ASSERT_TRUE(first && again && other);
  EXPECT_EQ(first->get(), again->get());
  EXPECT_NE(first->get(), other->get());
  std::weak_ptr<const Profile> watch = *first;
  first = {};
  again = {};
  one.reset();
  (void)profile::profile_from_bytes(two);  // drops the entry of the released buffer
  EXPECT_TRUE(watch.expired());
  auto bad = profile::profile_from_bytes(std::make_shared<const std::vector<std::uint8_t>>(10, 0));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "ICC profile is truncated");
}

}  // namespace
}  // namespace ostrel::cms
