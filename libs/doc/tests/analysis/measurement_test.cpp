// Measurement scale, count groups, rulers and notes: arithmetic, descriptions, defaults and JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json/writer.hpp"
#include "doc/analysis/measurement.hpp"
#include "doc/analysis/note.hpp"

namespace json = ostrel::base::json;
using namespace ostrel::doc::analysis;
using ostrel::color::Color;

namespace {

template <class T>
std::string error_of(std::string_view text) {
  auto result = json::from_text<T>(text);
  EXPECT_FALSE(result.has_value()) << text;
  return result ? std::string() : result.error().message;
}

MeasurementScale scale(double pixels, double logical, std::string units) {
  return {pixels, logical, std::move(units)};
}

TEST(MeasurementScale, FactorAndDefault) {
  MeasurementScale d;
  EXPECT_TRUE(d.is_default());
  EXPECT_EQ(d.factor(), 1.0);
  EXPECT_EQ(scale(200, 5, "mm").factor(), 0.025);
  EXPECT_FALSE(scale(200, 5, "mm").is_default());
  EXPECT_FALSE(scale(1, 1, "Pixels").is_default());
  EXPECT_FALSE(scale(2, 1, "pixels").is_default());
  for (double bad : {0.0, -4.0, std::nan("")}) {
    EXPECT_EQ(scale(bad, 7, "cm").factor(), 1.0) << bad;
  }
}

TEST(MeasurementScale, Describe) {
  struct Case {
    MeasurementScale scale;
    const char* text;
  };
  const Case cases[] = {
      {MeasurementScale{}, "1 pixels = 1.0000 pixels"},
      {scale(200, 5, "mm"), "200 pixels = 5.0000 mm"},
      {scale(0.5, 3, "cm"), "0.5 pixels = 3.0000 cm"},
      {scale(72, 1, "inch"), "72 pixels = 1.0000 inch"},
      {scale(2.5, 2.54, "cm"), "2.5 pixels = 2.5400 cm"},
      {scale(0.1, 1.23456, "m"), "0.1 pixels = 1.2346 m"},
      {scale(1e21, 1, "km"), "1000000000000000000000 pixels = 1.0000 km"},
      {scale(std::nan(""), 1, "mm"), "NaN pixels = 1.0000 mm"},
      {scale(-std::numeric_limits<double>::infinity(), 1, "mm"), "-inf pixels = 1.0000 mm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.scale.describe(), c.text);
  }
}

TEST(MeasurementScale, JsonForms) {
  EXPECT_EQ(json::to_text(MeasurementScale{}).value(),
            R"({"pixel_length":1.0,"logical_length":1.0,"units":"pixels"})");
  EXPECT_EQ(json::from_text<MeasurementScale>(R"({"units":"cm"})").value(), scale(1, 1, "cm"));
  EXPECT_EQ(json::from_text<MeasurementScale>("{}").value(), MeasurementScale{});
  EXPECT_EQ(json::from_text<MeasurementScale>("[]").value(), MeasurementScale{});
  EXPECT_EQ(error_of<MeasurementScale>("[1,1,\"a\",2]"),
            "invalid length 4, expected fewer elements in array");
  EXPECT_EQ(error_of<MeasurementScale>("3"),
            "invalid type: integer `3`, expected struct MeasurementScale");
}

TEST(CountGroup, DefaultsAndJson) {
  CountGroup d;
  EXPECT_EQ(d.name, "Count Group 1");
  EXPECT_EQ(d.color, Color::rgb(1, 0, 0));
  EXPECT_EQ(json::from_text<CountGroup>("{}").value(), d);
  CountGroup cells = json::from_text<CountGroup>(R"({"name":"Cells","visible":false})").value();
  EXPECT_EQ(cells.name, "Cells");
  EXPECT_FALSE(cells.visible);
  EXPECT_EQ(cells.label_size, 8u);
  EXPECT_EQ(error_of<CountGroup>(R"({"marker_size":-1})"),
            "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(error_of<CountGroup>(R"({"points":[[1,2,3]]})"),
            "invalid length 3, expected an array of length 2");
  EXPECT_NE(d, cells);
}

TEST(Measurement, CountTotalAndJson) {
  Measurement m;
  EXPECT_EQ(m.count_total(), 0u);
  CountGroup a;
  a.points = {{1, 2}, {3, 4}, {5, 6}};
  CountGroup b;
  b.visible = false;
  b.points = {{0, 0}, {1, 1}};
  m.count_groups = {a, b};
  EXPECT_EQ(m.count_total(), 5u);

  EXPECT_EQ(json::from_text<Measurement>("{}").value(), Measurement{});
  EXPECT_EQ(json::from_text<Measurement>(R"({"ruler":null})").value(), Measurement{});
  m.ruler = Ruler{{0, 0}, {3, 4}, std::nullopt};
  auto text = json::to_text(m).value();
  EXPECT_EQ(json::from_text<Measurement>(text).value(), m);
  EXPECT_EQ(error_of<Measurement>(R"({"active_count_group":-2})"),
            "invalid value: integer `-2`, expected u64");
}

TEST(Ruler, JsonForms) {
  Ruler r{{0, 0}, {3, 4}, std::nullopt};
  EXPECT_EQ(json::from_text<Ruler>(R"({"start":[0,0],"end":[3,4]})").value(), r);
  EXPECT_EQ(json::from_text<Ruler>("[[0,0],[3,4]]").value(), r);
  EXPECT_EQ(json::to_text(r).value(), R"({"start":[0.0,0.0],"end":[3.0,4.0],"protractor":null})");
  EXPECT_EQ(error_of<Ruler>(R"({"start":[0,0]})"), "missing field `end`");
  EXPECT_EQ(error_of<Ruler>("[[0,0]]"), "invalid length 1, expected struct Ruler with 3 elements");
}

TEST(Note, DefaultsAndJson) {
  Note d;
  EXPECT_EQ(d.color, Color::rgb(1, 1, 0.51f));
  EXPECT_EQ(json::from_text<Note>("{}").value(), d);
  Note a = json::from_text<Note>(R"({"author":"A","pinned":true})").value();
  EXPECT_EQ(a.author, "A");
  auto text = json::to_text(a).value();
  EXPECT_EQ(text.find("pinned"), std::string::npos);
  EXPECT_EQ(json::from_text<Note>(text).value(), a);
  EXPECT_EQ(error_of<Note>(R"({"popup":[1,2,3]})"),
            "invalid length 3, expected an array of length 4");
}

}  // namespace
