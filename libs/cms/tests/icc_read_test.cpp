// The profile reader: every refusal with its text, and the damage it tolerates.
#include <gtest/gtest.h>

#include "cms/profile.hpp"
#include "icc_fixture.hpp"

namespace ostrel::cms {
namespace {

using namespace test;
using profile::Profile;

std::string parse_error(const Bytes& b) {
  auto p = Profile::parse(b);
  return p ? std::string("parsed") : p.error().message();
}

Bytes lut_ab(bool a_to_b, std::uint8_t in, std::uint8_t out, bool b, bool m, bool clut, bool a,
             std::vector<std::uint8_t> grid = {2, 2, 2}, std::uint8_t precision = 2) {
  // Elements follow the header: B curves, matrix, M curves, CLUT, A curves.
  Bytes body;
  std::array<std::uint32_t, 5> off{};
  Bytes elements;
  std::size_t base = 32;
  auto curves = [&](std::size_t count) {
    std::uint32_t at = static_cast<std::uint32_t>(base + elements.size());
    for (std::size_t i = 0; i < count; ++i) {
      Bytes c = curv({});
      elements.insert(elements.end(), c.begin(), c.end());
    }
    return at;
  };
  std::size_t b_count = a_to_b ? out : in;
  std::size_t a_count = a_to_b ? in : out;
  if (b) {
    off[0] = curves(b_count);
  }
  if (m) {
    off[1] = static_cast<std::uint32_t>(base + elements.size());
    for (int i = 0; i < 12; ++i) {
      be32(elements, i % 4 == 0 && i < 9 ? 0x10000 : 0);
    }
    off[2] = curves(b_count);
  }
  if (clut) {
    off[3] = static_cast<std::uint32_t>(base + elements.size());
    std::size_t entries = out;
    for (std::size_t d = 0; d < in; ++d) {
      entries *= d < grid.size() ? grid[d] : 2;
    }
    Bytes c = clut_element(grid, precision, entries);
    elements.insert(elements.end(), c.begin(), c.end());
    pad4(elements);
  }
  if (a) {
    off[4] = curves(a_count);
  }
  body = lut_ab_header(a_to_b, in, out, off);
  body.insert(body.end(), elements.begin(), elements.end());
  return body;
}

TEST(IccRead, RefusalsCarryTheirTexts) {
  Bytes big_curve;
  put_sig(big_curve, "curv");
  be32(big_curve, 0);
  be32(big_curve, 1048577);
  // The size test comes before the data is read: only the header and input tables exist.
  Bytes too_large = mft2(1, 15, 255);
  too_large[8] = 4;
  too_large.resize(52 + 4 * 2 * 2);
  Bytes short_xyz = xyz_tag(1, 1, 1);
  short_xyz.resize(16);
  Bytes short_lut = mft2(3, 3, 2);
  short_lut.pop_back();
  Bytes matrix_4 = lut_ab(true, 4, 4, true, true, true, true, {2, 2, 2, 2});
  struct Case {
    const char* name;
    Icc icc;
    const char* message;
  } cases[] = {
      {"no acsp", Icc{.magic = "abcd"}, "not an ICC profile (missing 'acsp' signature)"},
      {"1025 tags", Icc{.count = 1025}, "invalid ICC profile: 1025 tags"},
      {"tag table past the data", Icc{.count = 2}, "ICC profile is truncated"},
      {"tag data one byte past the data", Icc{.tags = {{"wtpt", xyz_tag(1, 1, 1), {}, 0, 21}}},
       "ICC profile is truncated"},
      {"wtpt of another type", Icc{.tags = {{"wtpt", xyz_tag(1, 1, 1, "sf32")}}},
       "invalid ICC profile: tag wtpt is not XYZType"},
      {"short colorant", Icc{.tags = {{"gXYZ", short_xyz}}},
       "invalid ICC profile: tag gXYZ is not XYZType"},
      {"curve too long", Icc{.tags = {{"rTRC", big_curve}}}, "invalid ICC profile: curve too long"},
      {"parametric type 5", Icc{.tags = {{"rTRC", para(5, {1})}}},
       "unsupported ICC feature: parametric curve type 5"},
      {"parametric type 4 cut short", Icc{.tags = {{"kTRC", para(4, {1, 1, 0})}}},
       "ICC profile is truncated"},
      {"curve of another type", Icc{.tags = {{"bTRC", xyz_tag(0, 0, 0, "sf32")}}},
       "unsupported ICC feature: curve type \"sf32\""},
      {"table of another type", Icc{.tags = {{"A2B0", xyz_tag(0, 0, 0, "ab\"\n")}}},
       "unsupported ICC feature: LUT type \"ab\\\"\\n\""},
      {"lut16 without inputs", Icc{.tags = {{"A2B0", mft2(0, 3, 2)}}},
       "invalid ICC profile: bad lut dimensions"},
      {"lut16 table of one entry", Icc{.tags = {{"A2B0", mft2(3, 3, 2, 1, 2)}}},
       "invalid ICC profile: bad lut16 table size"},
      {"lut16 CLUT too large", Icc{.space = "CMYK", .tags = {{"A2B0", too_large}}},
       "invalid ICC profile: CLUT too large"},
      {"lut16 cut short", Icc{.tags = {{"A2B0", short_lut}}}, "ICC profile is truncated"},
      {"lutAB of 16 channels", Icc{.tags = {{"A2B0", lut_ab_header(true, 16, 3, {})}}},
       "invalid ICC profile: bad lutAB dimensions"},
      {"zero grid points",
       Icc{.tags = {{"A2B0", lut_ab(true, 3, 3, true, false, true, true, {2, 0, 2})}}},
       "invalid ICC profile: zero grid points"},
      {"CLUT precision 3",
       Icc{.tags = {{"A2B0", lut_ab(true, 3, 3, true, false, true, true, {2, 2, 2}, 3)}}},
       "invalid ICC profile: CLUT precision 3"},
      {"AtoB CLUT without A", Icc{.tags = {{"A2B0", lut_ab(true, 3, 3, true, false, true, false)}}},
       "invalid ICC profile: lutAtoB with CLUT but no A curves"},
      {"AtoB channel change without CLUT",
       Icc{.tags = {{"A2B0", lut_ab(true, 1, 3, true, false, false, false)}}},
       "invalid ICC profile: lutAtoB without CLUT changes channel count"},
      {"AtoB without B", Icc{.tags = {{"A2B0", lut_ab(true, 3, 3, false, false, false, false)}}},
       "invalid ICC profile: lutAtoB without B curves"},
      {"BtoA without B", Icc{.tags = {{"B2A0", lut_ab(false, 3, 3, false, false, false, false)}}},
       "invalid ICC profile: lutBtoA without B curves"},
      {"BtoA CLUT without A",
       Icc{.tags = {{"B2A0", lut_ab(false, 3, 3, true, false, true, false)}}},
       "invalid ICC profile: lutBtoA with CLUT but no A curves"},
      {"BtoA channel change without CLUT",
       Icc{.tags = {{"B2A0", lut_ab(false, 3, 1, true, false, false, false)}}},
       "invalid ICC profile: lutBtoA without CLUT changes channel count"},
      {"AtoB matrix on four channels", Icc{.space = "CMYK", .tags = {{"A2B0", matrix_4}}},
       "invalid ICC profile: lutAtoB matrix on 4 channels"},
      {"BtoA matrix on four channels",
       Icc{.cls = "link",
           .space = "CMYK",
           .pcs = "CMYK",
           .tags = {{"B2A0", lut_ab(false, 4, 4, true, true, true, true, {2, 2, 2, 2})}}},
       "invalid ICC profile: lutBtoA matrix on 4 channels"},
      {"AToB for another space", Icc{.space = "CMYK", .tags = {{"A2B0", mft2(3, 3, 2)}}},
       "invalid ICC profile: AToB tag has 3\u21923 channels for a Cmyk profile"},
      {"BToA for another space", Icc{.space = "GRAY", .tags = {{"B2A1", mft2(3, 3, 2)}}},
       "invalid ICC profile: BToA tag has 3\u21923 channels for a Gray profile"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_error(c.icc.build()), c.message) << c.name;
  }
  EXPECT_EQ(parse_error(Bytes(131, 0)), "ICC profile is truncated");
}

TEST(IccRead, HeaderAndTagTable) {
  Bytes empty = Icc{}.build();
  ASSERT_EQ(empty.size(), 132u);
  auto p = Profile::parse(empty);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->white_point, math::D50);
  EXPECT_TRUE(p->description.empty());
  EXPECT_FALSE(p->colorants);

  EXPECT_EQ(parse_error(Icc{.count = 1024}.build()), "ICC profile is truncated");

  // The first of two wtpt entries wins; an unreadable bkpt is dropped; intents beyond 3 read as
  // perceptual.
  Icc two{.intent = 7,
          .tags = {{"wtpt", xyz_tag(0.5, 0.25, 0.125)},
                   {"wtpt", xyz_tag(1, 1, 1)},
                   {"bkpt", xyz_tag(0, 0, 0, "sf32")}}};
  p = Profile::parse(two.build());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->white_point, (math::Vec3{0.5, 0.25, 0.125}));
  EXPECT_FALSE(p->black_point);
  EXPECT_EQ(p->intent, Intent::Perceptual);

  // The declared size limits what the tags may reach; a declared size below 132 or beyond the
  // buffer does not.
  Icc sized{.tags = {{"wtpt", xyz_tag(0.5, 0.5, 0.5)}}};
  Bytes b = sized.build();
  b.resize(500, 0);
  for (auto [declared, ok] : {std::pair{100u, true}, {900u, true}, {160u, false}}) {
    Bytes copy = b;
    copy[0] = 0, copy[1] = 0, copy[2] = static_cast<std::uint8_t>(declared >> 8);
    copy[3] = static_cast<std::uint8_t>(declared);
    EXPECT_EQ(Profile::parse(copy).has_value(), ok) << declared;
  }
}

TEST(IccRead, Curves) {
  struct Case {
    Bytes body;
    curve::Curve expected;
  } cases[] = {
      {curv({}), curve::identity()},
      {curv({0x0233}), curve::gamma(2.19921875)},
      {curv({0, 65535}), curve::table({0.0f, 1.0f})},
      {para(0, {2.2}), curve::gamma(2.19999694824)},
      {para(3, {2.4, 0.5, 0.25, 0.125, 0.0625}),
       curve::parametric(3, {2.4, 0.5, 0.25, 0.125, 0.0625, 0, 0})},
  };
  for (const auto& c : cases) {
    auto parsed = profile::parse_curve(c.body);
    ASSERT_TRUE(parsed);
    if (const auto* g = std::get_if<curve::Gamma>(&c.expected.v)) {
      EXPECT_NEAR(std::get<curve::Gamma>(parsed->curve.v).g, g->g, 1e-5);
    } else if (const auto* pm = std::get_if<curve::Parametric>(&c.expected.v)) {
      const auto& got = std::get<curve::Parametric>(parsed->curve.v);
      EXPECT_EQ(got.kind, pm->kind);
      for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(got.params[i], pm->params[i], 1e-4);
      }
    } else {
      EXPECT_EQ(parsed->curve, c.expected);
    }
  }
  // Curve elements of a lutAtoB tag start at multiples of 4: a 14-byte element is followed by
  // the next one 16 bytes later.
  Bytes seq = curv({0x0100});
  seq.resize(16, 0);
  Bytes second = curv({0x0200});
  seq.insert(seq.end(), second.begin(), second.end());
  auto both = profile::parse_curves_at(seq, 0, 2);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->at(1), curve::gamma(2.0));
}

TEST(IccRead, LookupTables) {
  // A lut16 of 3 inputs, grid 33 and 4 outputs reads; as B2A0 its matrix becomes the first
  // stage, as A2B0 it does not.
  std::array<double, 9> scale = {2, 0, 0, 0, 1, 0, 0, 0, 1};
  Icc cmyk{.cls = "prtr",
           .space = "CMYK",
           .pcs = "Lab ",
           .tags = {{"B2A0", mft2(3, 4, 33, 2, 2, scale)}}};
  auto p = Profile::parse(cmyk.build());
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->b2a[0]);
  EXPECT_EQ(p->b2a[0]->kind, profile::LutKind::Lut16);
  // Its table is indexed by Lab.
  EXPECT_TRUE(std::get<pipeline::stage::Clut>(p->b2a[0]->stages[2]).table.lab_input);
  EXPECT_EQ(p->b2a[0]->stages.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<pipeline::stage::Matrix>(p->b2a[0]->stages[0]));
  auto as_a2b = profile::parse_lut(mft2(3, 3, 2, 2, 2, scale), true);
  ASSERT_TRUE(as_a2b);
  EXPECT_EQ(as_a2b->stages.size(), 3u);

  // An unknown colour space skips the device-side check.
  Icc unknown{.space = "ABCD", .tags = {{"A2B0", mft2(5, 3, 2)}}};
  EXPECT_TRUE(Profile::parse(unknown.build()));

  // lutAtoB of a gray source into three outputs, CLUT values in one byte.
  auto gray = profile::parse_lut(lut_ab(true, 1, 3, true, false, true, true, {3}, 1), true);
  ASSERT_TRUE(gray);
  EXPECT_EQ(gray->stages.size(), 3u);
  EXPECT_EQ(std::get<pipeline::stage::Clut>(gray->stages[1]).table.grid,
            (std::vector<std::size_t>{3}));
}

TEST(IccRead, Texts) {
  auto desc = [](std::uint32_t count, std::string_view text) {
    Bytes b;
    put_sig(b, "desc");
    be32(b, 0);
    be32(b, count);
    b.insert(b.end(), text.begin(), text.end());
    return b;
  };
  Bytes text_tag;
  put_sig(text_tag, "text");
  be32(text_tag, 0);
  for (char c : std::string_view("  hello \0junk", 13)) {
    text_tag.push_back(static_cast<std::uint8_t>(c));
  }
  std::vector<std::pair<std::string, std::u16string>> many;
  for (int i = 0; i < 300; ++i) {
    many.push_back({i == 280 ? "en" : "xx", u"x"});
  }
  many[0].second = u"first";
  struct Case {
    Bytes body;
    std::string expected;
  } cases[] = {
      {desc(5, "Plain text"), "Plain"},
      {desc(50, "runs past the tag"), ""},
      {text_tag, "hello"},
      {mluc_tag({{"de", u"Farbe"}, {"en", u"Colour "}, {"fr", u"Couleur"}}), "Colour"},
      {mluc_tag({{"de", u"Farbe"}, {"fr", u"Couleur"}}), "Farbe"},
      {mluc_tag(many), "first"},
      {mluc_tag({{"en", u"trailing\0\0"}}), "trailing"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(profile::parse_text(c.body), c.expected);
  }
}

TEST(IccRead, CurveSampleBudget) {
  // Sixteen uses of a curve of 1048576 entries fill the budget exactly; a seventeenth use fails.
  // The uses share one copy of the data: three TRCs, the gray TRC and the three B curves of each
  // lutAtoB and lutBtoA tag point at the same three curves.
  std::vector<std::uint16_t> ramp(1048576, 7);
  Bytes three;
  for (int i = 0; i < 3; ++i) {
    Bytes c = curv(ramp);
    three.insert(three.end(), c.begin(), c.end());
  }
  Bytes table = lut_ab_header(true, 3, 3, {32, 0, 0, 0, 0});
  table.insert(table.end(), three.begin(), three.end());
  std::uint32_t one = static_cast<std::uint32_t>(three.size() / 3);
  auto profile_with = [&](int lut_tags) {
    Icc icc{.tags = {{"A2B0", table},
                     {"rTRC", {}, 0, 32, one},
                     {"gTRC", {}, 0, 32, one},
                     {"bTRC", {}, 0, 32, one},
                     {"kTRC", {}, 0, 32, one}}};
    const char* names[] = {"A2B1", "A2B2", "B2A0", "B2A1"};
    for (int i = 0; i < lut_tags - 1; ++i) {
      icc.tags.push_back({names[i], {}, 0});
    }
    return icc.build();
  };
  // 4 TRC uses + 4 tags x 3 curves = 16; one tag more is 19.
  EXPECT_EQ(parse_error(profile_with(4)), "parsed");
  EXPECT_EQ(parse_error(profile_with(5)),
            "invalid ICC profile: the profile's curves hold too many samples");
}

TEST(IccRead, SharedTablesCountOncePerUse) {
  // A device link whose six table tags share one CLUT of 6.7 million one-byte entries: each use
  // decodes to 27 MB of floats, and the fifth use passes the per-profile budget.
  std::vector<std::uint8_t> grid = {36, 36, 36, 36};
  std::size_t entries = 36 * 36 * 36 * 36 * 4;
  Bytes body = lut_ab_header(true, 4, 4, {0, 0, 0, 0, 0});
  std::uint32_t b_at = 32;
  for (int i = 0; i < 4; ++i) {
    Bytes c = curv({});
    body.insert(body.end(), c.begin(), c.end());
  }
  std::uint32_t clut_at = static_cast<std::uint32_t>(body.size());
  Bytes c = clut_element(grid, 1, entries);
  body.insert(body.end(), c.begin(), c.end());
  std::uint32_t a_at = static_cast<std::uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) {
    Bytes curve = curv({});
    body.insert(body.end(), curve.begin(), curve.end());
  }
  Bytes header = lut_ab_header(true, 4, 4, {b_at, 0, 0, clut_at, a_at});
  std::copy(header.begin(), header.end(), body.begin());
  Icc link{.cls = "link",
           .space = "CMYK",
           .pcs = "CMYK",
           .tags = {{"A2B0", body}, {"A2B1", {}, 0}, {"A2B2", {}, 0}, {"B2A0", {}, 0}}};
  EXPECT_EQ(parse_error(link.build()), "parsed");
  link.tags.push_back({"B2A1", {}, 0});
  EXPECT_EQ(parse_error(link.build()),
            "invalid ICC profile: the profile's tables need more than 128 MiB");
}

}  // namespace
}  // namespace ostrel::cms
