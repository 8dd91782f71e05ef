// LUT files: the common value, format detection, text decoding, the three readers with their
// messages, the .cube writer and the built-in looks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cms/lutfile.hpp"

namespace ostrel::cms::lutfile {
namespace {

std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string message(const LutResult<LutFile>& r) { return r ? "ok" : r.error().message; }

std::string rows(std::size_t n, const char* row = "0 0 0") {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += row;
    out += "\n";
  }
  return out;
}

TEST(LutFile, ModelAndValidation) {
  LutFile id = LutFile::identity(2);
  EXPECT_EQ(id.title, "Identity");
  EXPECT_EQ(id.data, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0,
                                         0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1}));
  auto with = [](std::size_t n, std::size_t values, float fill = 0.5f) {
    LutFile l;
    l.size = n;
    l.data.assign(values, fill);
    return l;
  };
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    LutFile lut;
    const char* message;
  } cases[] = {
      {with(1, 3), "unsupported LUT size 1"},
      {with(130, 0), "unsupported LUT size 130"},
      {with(2, 21), "expected 8 entries, found 7"},
      {with(2, 24, inf), "non-finite LUT value"},
      {with(2, 24, std::nanf("")), "non-finite LUT value"},
      {with(2, 21, inf), "expected 8 entries, found 7"},
      {with(2, 24), "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message(LutFile::check(c.lut)), c.message);
  }
  EXPECT_EQ(message(LutFile::check(with(129, 3 * 129 * 129 * 129))), "ok");

  LutFile clamped = LutFile::from_fn("t", 2, [](const Rgb&) { return Rgb{-0.5f, 0.5f, 2.0f}; });
  EXPECT_EQ((Rgb{clamped.data[21], clamped.data[22], clamped.data[23]}), (Rgb{0, 0.5f, 1}));
  LutFile domain;
  domain.domain_min = {-0.0f, 0, 0};
  EXPECT_TRUE(domain.domain_is_default());
  domain.domain_max = {1, 1, 0.999f};
  EXPECT_FALSE(domain.domain_is_default());
}

TEST(LutFile, DetectionAndDecoding) {
  struct Case {
    const char* name;
    std::string_view content;
    Format format;
  } cases[] = {
      {"LOOK.CUBE", "LUT_3D_SIZE 2", Format::Cube},
      {"a.3DL", "<xml>", Format::ThreeDl},
      {"a.Look", "", Format::Look},
      {"a.txt", "  \n  <look>", Format::Look},
      {"a.cube", "<look>", Format::Look},
      {"", "", Format::Cube},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format::detect(c.name, bytes(c.content)), c.format) << c.name;
  }
  EXPECT_EQ(format::extension(Format::ThreeDl), "3dl");
  struct Text {
    std::vector<std::uint8_t> in;
    std::string out;
  } texts[] = {
      {{0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}, "AB"},
      {{0xFE, 0xFF, 0x00, 0x41, 0x00}, "A"},
      {{0xFF, 0xFE}, ""},
      {{0x41}, "A"},
      {{0xEF, 0xBB, 0xBF, 0x41},
       "\xEF\xBB\xBF"
       "A"},
      {{0x41, 0xFF, 0x42},
       "A\xEF\xBF\xBD"
       "B"},
  };
  for (const auto& t : texts) {
    EXPECT_EQ(decode_text(t.in), t.out);
  }
}

TEST(CubeFile, Reading) {
  std::string eight = rows(8);
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"smallest", "LUT_3D_SIZE 2\n" + eight, "ok"},
      {"plus sign", "LUT_3D_SIZE +2\n" + eight, "ok"},
      {"decimal size", "LUT_3D_SIZE 2.0\n" + eight, "bad LUT_3D_SIZE"},
      {"negative size", "LUT_3D_SIZE -1\n", "bad LUT_3D_SIZE"},
      {"missing size", "LUT_3D_SIZE\n", "bad LUT_3D_SIZE"},
      {"zero size", "LUT_3D_SIZE 0\n", "no LUT_3D_SIZE in .cube file"},
      {"lower case keyword", "lut_3d_size 2\n" + eight, "no LUT_3D_SIZE in .cube file"},
      {"four numbers", "LUT_3D_SIZE 2\n0.1 0.2 0.3 0.4\n", "bad data line `0.1 0.2 0.3 0.4`"},
      {"comma", "LUT_3D_SIZE 2\n1,0 0 0\n", "bad number in `1,0 0 0`"},
      {"infinity", "LUT_3D_SIZE 2\n-inf 0 0\n" + rows(7), "non-finite LUT value"},
      {"two domain numbers", "DOMAIN_MIN 0 0\n", "bad line `DOMAIN_MIN 0 0`"},
      {"domain order", "DOMAIN_MIN 0 0 1\nDOMAIN_MAX 1 1 1\nLUT_3D_SIZE 2\n" + eight,
       "DOMAIN_MIN [0.0, 0.0, 1.0] must lie below DOMAIN_MAX [1.0, 1.0, 1.0]"},
      {"domain order without size", "DOMAIN_MIN 0 0 1\n", "no LUT_3D_SIZE in .cube file"},
      {"size 130", "LUT_3D_SIZE 130\n", "unsupported LUT size 130"},
      {"both tables", "LUT_1D_SIZE 2\nLUT_3D_SIZE 2\n" + rows(10), "expected 8 entries, found 10"},
      {"1D of 3 with 4 rows", "LUT_1D_SIZE 3\n" + rows(4), "no LUT_3D_SIZE in .cube file"},
      {"huge 1D", "LUT_1D_SIZE 9999999999999999999\n",
       "unsupported 1D LUT size 9999999999999999999"},
      {"carriage returns", "LUT_3D_SIZE 2\r\n" + rows(8, "0 0 0\r"), "ok"},
      {"byte-order mark", "\xEF\xBB\xBFLUT_3D_SIZE 2\n" + eight, "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message(parse_cube(c.text)), c.message) << c.name;
  }

  auto titled = [](std::string_view line) {
    return parse_cube(std::string(line) + "\nLUT_3D_SIZE 2\n" + rows(8))->title;
  };
  EXPECT_EQ(titled("TITLE \"a # b\" # note"), "a # b");
  EXPECT_EQ(titled("TITLE My LUT"), "My LUT");
  EXPECT_EQ(titled("TITLE \"a\"b\""), "a\"b");
  EXPECT_EQ(titled("TITLE \"a # b"), "a");

  auto lut = parse_cube("0.1 x 0.2 0.3\nLUT_3D_INPUT_RANGE 0 2\nLUT_3D_SIZE 2\n" + rows(7));
  ASSERT_TRUE(lut);
  EXPECT_EQ((Rgb{lut->data[0], lut->data[1], lut->data[2]}), (Rgb{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(lut->domain_max, (Rgb{2, 2, 2}));
  auto ignored = parse_cube("LUT_3D_INPUT_RANGE 0 1 2\nLUT_3D_SIZE 2\n" + rows(8));
  EXPECT_TRUE(ignored->domain_is_default());
}

TEST(CubeFile, OneDimensionalTables) {
  auto ramp = parse_cube("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n");
  ASSERT_TRUE(ramp);
  EXPECT_EQ(ramp->size, 33u);
  std::size_t at = 3 * (5 + 33 * 7 + 33 * 33 * 20);
  EXPECT_FLOAT_EQ(ramp->data[at], 5.0f / 32);
  EXPECT_FLOAT_EQ(ramp->data[at + 1], 7.0f / 32);
  EXPECT_FLOAT_EQ(ramp->data[at + 2], 20.0f / 32);
  auto doubled = parse_cube("LUT_1D_SIZE 2\n0 0 0\n2 2 2\n");
  EXPECT_EQ(doubled->data[3 * 20], 1.0f);  // 40/32 clipped
  EXPECT_FLOAT_EQ(doubled->data[3 * 10], 20.0f / 32);
}

TEST(CubeFile, Writing) {
  EXPECT_EQ(write_cube(LutFile::identity(2)),
            "TITLE \"Identity\"\nLUT_3D_SIZE 2\n"
            "0.000000 0.000000 0.000000\n1.000000 0.000000 0.000000\n"
            "0.000000 1.000000 0.000000\n1.000000 1.000000 0.000000\n"
            "0.000000 0.000000 1.000000\n1.000000 0.000000 1.000000\n"
            "0.000000 1.000000 1.000000\n1.000000 1.000000 1.000000\n");
  LutFile l = LutFile::identity(2);
  l.title = "very \"warm\"";
  l.domain_min = {0, -0.0f, 1e-7f};
  l.domain_max = {2, 2, 2};
  l.data[0] = 0.5f;
  l.data[1] = -0.0f;
  l.data[2] = 0.0078125f;
  std::string text = write_cube(l);
  EXPECT_EQ(text.substr(0, text.find("0.500000")),
            "TITLE \"very 'warm'\"\nLUT_3D_SIZE 2\nDOMAIN_MIN 0 -0 0.0000001\nDOMAIN_MAX 2 2 2\n");
  EXPECT_NE(text.find("0.500000 -0.000000 0.007812\n"), std::string::npos);
  auto back = parse_cube(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->domain_min, l.domain_min);
  EXPECT_EQ(back->size, 2u);
  l.title.clear();
  l.domain_min = {0, 0, 0};
  l.domain_max = {1, 1, 1};
  EXPECT_EQ(write_cube(l).substr(0, 14), "LUT_3D_SIZE 2\n");
}

TEST(ThreeDlFile, Reading) {
  std::string corners = "0 0 0\n0 0 1\n0 1 0\n0 1 1\n1 0 0\n1 0 1\n1 1 0\n1 1 1\n";
  auto lut = parse_3dl(corners);
  ASSERT_TRUE(lut);
  EXPECT_EQ(lut->size, 2u);
  // Row 1 is grid point (0, 0, 1): triple 4; row 4 is (1, 0, 0): triple 1.
  EXPECT_EQ((Rgb{lut->data[12], lut->data[13], lut->data[14]}), (Rgb{0, 0, 1}));
  EXPECT_EQ((Rgb{lut->data[3], lut->data[4], lut->data[5]}), (Rgb{1, 0, 0}));

  std::string levels = "0 64 128 192 256 320 384 448 512 576 640 704 768 832 896 960 1023\n";
  auto cube17 = [&](const char* header, const char* top) {
    std::string t = std::string(header) + levels;
    t += std::string(top) + " 0 0\n";
    t += rows(4912);
    return parse_3dl(t);
  };
  auto scale_of = [](const LutResult<LutFile>& r, double top) {
    return r ? top / r->data[3 * 17 * 17 * 0] : -1.0;
  };
  EXPECT_NEAR(scale_of(cube17("", "4095"), 4095), 4095, 1e-6);
  EXPECT_NEAR(scale_of(cube17("", "1000"), 1000), 4095, 1e-3);
  EXPECT_NEAR(scale_of(cube17("LUT3D\n", "1000"), 1000), 1023, 1e-3);
  EXPECT_NEAR(scale_of(cube17("", "70000"), 70000), 70000, 1e-2);
  EXPECT_NEAR(scale_of(cube17("Mesh 4 12\n", "4095"), 4095), 4095, 1e-6);
  EXPECT_NEAR(scale_of(cube17("mesh 4 12\n", "0.8"), 0.8), 4095, 1e-3);
  EXPECT_EQ(message(cube17("Mesh 4 12\n", "4096")),
            "3DL value 4096 exceeds the declared 12-bit range");
  for (const char* ignored :
       {"Mesh 0 12\n", "Mesh 8 12\n", "Mesh 4 17\n", "Mesh 4 0\n", "Mesh 4\n", "Mesh 4 12 1\n"}) {
    EXPECT_NEAR(scale_of(cube17(ignored, "4096"), 4096), 16383, 1e-3) << ignored;
  }
  auto small = parse_3dl("Mesh 1 10\n0 512 1023\n" + rows(26) + "1023 0 0\n");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size, 3u);
  EXPECT_EQ(small->data[3 * (2 + 3 * 2 + 9 * 2)], 1.0f);
  EXPECT_EQ(message(parse_3dl("Mesh 2 10\n" + rows(126))),
            "expected 125 rows for the declared 5\u00b3 cube, found 126");
  EXPECT_EQ(message(parse_3dl(rows(9))), "9 rows is not a cube");
  EXPECT_EQ(message(parse_3dl(rows(1))), "1 rows is not a cube");
  EXPECT_EQ(message(parse_3dl("")), "0 rows is not a cube");
  EXPECT_EQ(message(parse_3dl(rows(7) + "0 0 0#5\n")), "ok");
}

std::string hex_floats(const std::vector<float>& values) {
  std::string out;
  char buf[9];
  for (float v : values) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", bits & 0xFF, (bits >> 8) & 0xFF,
                  (bits >> 16) & 0xFF, bits >> 24);
    out += buf;
    out += "\n";
  }
  return out;
}

TEST(LookFile, Reading) {
  std::vector<float> values(24);
  for (std::size_t i = 0; i < 24; ++i) {
    values[i] = static_cast<float>(i) / 32;
  }
  std::string data = hex_floats(values);
  auto look = [](const std::string& size, const std::string& data, const std::string& extra = "") {
    return parse_look(extra + "<look><size>" + size + "</size><data>" + data + "</data></look>");
  };
  auto lut = look("2", data, "<title>\"My Look\"</title>");
  ASSERT_TRUE(lut);
  EXPECT_EQ(lut->data, values);
  EXPECT_EQ(lut->title, "My Look");
  std::vector<float> four(32, 0.25f);
  four[3] = 9.0f;
  auto rgba = look("2", hex_floats(four));
  ASSERT_TRUE(rgba);
  EXPECT_EQ(rgba->data.size(), 24u);
  EXPECT_EQ(rgba->data[3], 0.25f);
  for (const char* size : {" 2 ", "\"2\"", "+2"}) {
    EXPECT_EQ(message(look(size, data)), "ok") << size;
  }
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"<size>2.0</size><data></data>", "no <size> in .look"},
      {"<size></size>", "no <size> in .look"},
      {"<size>1</size>", "unsupported LUT size 1"},
      {"<Size>2</Size>", "no <size> in .look"},
      {"<size a=\"1\">2</size>", "no <size> in .look"},
      {"<!-- <size>3</size> --><size>2</size><data>" + data + "</data>", "ok"},
      {"<!-- <size>2</size><data>" + data + "</data>", "no <size> in .look"},
      {"<size>2</size>", "no <data> in .look"},
      {"<size>2</size><data>0000803g</data>", "invalid hexadecimal <data> in .look"},
      {"<size>2</size><data>0000803f0000</data>", "incomplete float in .look <data>"},
      {"<size>2</size><data>0000803g0000</data>", "invalid hexadecimal <data> in .look"},
      {"<size>2</size><data></data>", "expected 8 entries, found 0"},
      {"<size>2</size><data>" + hex_floats(std::vector<float>(20)) + "</data>",
       "expected 8 entries, found 6"},
      {"<size>2</size><data>0000807F" + hex_floats(std::vector<float>(23)) + "</data>",
       "non-finite LUT value"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message(parse_look(c.text)), c.message) << c.text.substr(0, 40);
  }
  auto one =
      parse_look("<size>2</size><data>0000803F" + hex_floats(std::vector<float>(23)) + "</data>");
  EXPECT_EQ(one->data[0], 1.0f);
}

TEST(LutFile, EntryPoints) {
  std::string cube = "LUT_3D_SIZE 2\n" + rows(8);
  EXPECT_TRUE(parse("look.cube", bytes(cube)));
  EXPECT_EQ(message(parse("x.3dl", bytes(cube))), "ok");
  EXPECT_EQ(message(parse("x.look", bytes(cube))), "no <size> in .look");
  EXPECT_EQ(message(parse_as(Format::Cube, bytes("<size>2</size>"))),
            "no LUT_3D_SIZE in .cube file");
}

TEST(BuiltinLooks, Formulas) {
  for (const char* id : {"none", "", "Warm", "TEALORANGE"}) {
    EXPECT_FALSE(builtin(id)) << id;
  }
  auto at = [](const LutFile& l, std::size_t r, std::size_t g, std::size_t b) {
    std::size_t i = 3 * (r + 33 * g + 33 * 33 * b);
    return Rgb{l.data[i], l.data[i + 1], l.data[i + 2]};
  };
  struct Case {
    const char* id;
    std::size_t grid;
    Rgb expected;
  } cases[] = {
      {"warm", 0, {0.08f, 0.02f, 0}},           {"warm", 32, {1, 0.99f, 0.85f}},
      {"cool", 32, {0.86f, 0.98f, 1}},          {"crossProcess", 0, {0, 0, 0.15f}},
      {"crossProcess", 32, {1, 1, 0.85f}},      {"monoContrast", 16, {0.5f, 0.5f, 0.5f}},
      {"dayForNight", 32, {0.35f, 0.5f, 0.8f}}, {"bleachBypass", 32, {1, 1, 1}},
      {"bleachBypass", 0, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto l = builtin(c.id);
    ASSERT_TRUE(l);
    Rgb v = at(*l, c.grid, c.grid, c.grid);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(v[k], c.expected[k], 1e-6) << c.id << " " << k;
    }
  }
  for (const char* id : {"warm", "cool", "tealOrange", "bleachBypass", "fadedFilm", "dayForNight",
                         "monoContrast", "crossProcess"}) {
    auto l = builtin(id);
    ASSERT_TRUE(l && LutFile::check(*l)) << id;
    EXPECT_EQ(l->data.size(), 107811u);
    EXPECT_TRUE(
        std::all_of(l->data.begin(), l->data.end(), [](float v) { return v >= 0 && v <= 1; }));
  }
  auto mono = builtin("monoContrast");
  for (std::size_t i = 0; i < mono->data.size(); i += 3) {
    ASSERT_EQ(mono->data[i], mono->data[i + 2]);
  }
  EXPECT_EQ(builtin("tealOrange")->title, "Teal & Orange");
}

}  // namespace
}  // namespace ostrel::cms::lutfile
