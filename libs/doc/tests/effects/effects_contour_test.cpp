// Effect contours: the corner rule, equality, the saved form and the listing as parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "doc/effects/contour.hpp"
#include "effects_fixtures.hpp"

using namespace effects_fixtures;
using fx::Contour;
using fx::CustomContour;
using fx::LinearContour;

namespace {

TEST(Contour, CornerRule) {
  const Contour linear = LinearContour{};
  const Contour three = CustomContour{"A", {{0, 0}, {0.5f, 1}, {1, 0}}, {true}};
  const Contour extra = CustomContour{"A", {{0, 0}}, {false, true, true}};
  struct Case {
    const Contour* contour;
    std::size_t index;
    bool corner;
  };
  const Case cases[] = {{&linear, 0, false}, {&three, 0, true},     {&three, 1, false},
                        {&three, 2, false},  {&three, 1000, false}, {&extra, 2, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(fx::is_corner(*c.contour, c.index), c.corner) << c.index;
  }
}

TEST(Contour, EqualityComparesListsAsStored) {
  const CustomContour a{"A", {{0, 0}, {1, 1}}, {true}};
  CustomContour b = a;
  b.corners = {true, false};
  EXPECT_NE(Contour(a), Contour(b));
  EXPECT_NE(Contour(a), Contour(LinearContour{}));
  CustomContour nan = a;
  nan.points[0].output = NAN;
  EXPECT_NE(nan, CustomContour(nan));
  CustomContour negative_zero = a;
  negative_zero.points[0].input = -0.0f;
  EXPECT_EQ(negative_zero, a);
  CustomContour reordered = a;
  std::swap(reordered.points[0], reordered.points[1]);
  EXPECT_NE(reordered, a);
}

TEST(Contour, SavedForm) {
  EXPECT_EQ(json::to_text(Contour(LinearContour{})).value(), R"("Linear")");
  EXPECT_EQ(json::to_text(Contour(cone())).value(),
            R"({"Custom":{"name":"Cone","points":[{"input":0.0,"output":0.0},)"
            R"({"input":0.5,"output":1.0},{"input":1.0,"output":0.0}],)"
            R"("corners":[false,true,false]}})");
  // An empty corner list is left out; all-false flags are written in full.
  EXPECT_EQ(json::to_text(Contour(CustomContour{"A", {}, {}})).value(),
            R"({"Custom":{"name":"A","points":[]}})");
  EXPECT_EQ(json::to_text(Contour(CustomContour{"A", {}, {false}})).value(),
            R"({"Custom":{"name":"A","points":[],"corners":[false]}})");
  for (const Contour& c : {Contour(LinearContour{}), Contour(cone()),
                           Contour(CustomContour{"Down", {{1, 1}, {0, 0}}, {}})}) {
    EXPECT_EQ(round_trip(c), c);
  }
}

TEST(Contour, Reading) {
  struct Good {
    std::string_view text;
    Contour contour;
  };
  const Good good[] = {
      {R"("Linear")", LinearContour{}},
      {R"({"Linear":null})", LinearContour{}},
      {R"({"Linear":{}})", LinearContour{}},
      {R"({"Custom":{"name":"A","points":[]}})", CustomContour{"A", {}, {}}},
      {R"({"Custom":{"points":[{"output":1,"input":0}],"version":[2],"name":"B"}})",
       CustomContour{"B", {{0, 1}}, {}}},
      {R"({"Custom":{"name":"C","points":[],"corners":[true,true,false]}})",
       CustomContour{"C", {}, {true, true, false}}},
      {R"({"Custom":["D",[[0.25,0.5]]]})", CustomContour{"D", {{0.25f, 0.5f}}, {}}},
      {R"({"Custom":["D",[],[true]]})", CustomContour{"D", {}, {true}}},
  };
  for (const auto& c : good) {
    EXPECT_EQ(json::from_text<Contour>(c.text).value(), c.contour) << c.text;
  }
  struct Bad {
    std::string_view text;
    std::string_view message;
  };
  const Bad bad[] = {
      {R"("linear")", "unknown variant `linear`, expected `Linear` or `Custom`"},
      {R"("Custom")", "invalid type: unit variant, expected struct variant"},
      {R"({"Linear":{"a":1}})", "invalid type: map, expected unit"},
      {R"({"Linear":0})", "invalid type: integer `0`, expected unit"},
      {R"({"Custom":{"points":[]}})", "missing field `name`"},
      {R"({"Custom":{"name":"A"}})", "missing field `points`"},
      {R"({"Custom":{"name":"A","points":[]},"Linear":null})",
       "invalid value: map, expected map with a single key"},
      {"{}", "invalid value: map, expected map with a single key"},
      {"3", "invalid type: integer `3`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {"[]", "invalid type: sequence, expected string or map"},
      {"true", "invalid type: boolean `true`, expected string or map"},
      {R"({"Custom":5})", "invalid type: integer `5`, expected struct variant"},
      {R"({"Custom":["A"]})",
       "invalid length 1, expected struct variant Contour::Custom with 3 elements"},
      {R"({"Custom":["A",[],[],1]})", "invalid length 4, expected fewer elements in array"},
      {R"({"Custom":{"name":"A","points":[{"input":0}]}})", "missing field `output`"},
      {R"({"Custom":{"name":"A","points":[],"corners":[1]}})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"Custom":{"name":7,"points":[]}})", "invalid type: integer `7`, expected a string"},
  };
  for (const auto& c : bad) {
    EXPECT_EQ(read_error<Contour>(c.text), c.message) << c.text;
  }
}

TEST(Contour, ListedAsParameters) {
  // Stands in for the layer-style schemas: built-in contours by name, others as objects.
  const fx::ContourParam param = [](const Contour& contour) {
    if (std::holds_alternative<LinearContour>(contour)) {
      return json::Value("Linear");
    }
    const auto& custom = std::get<CustomContour>(contour);
    return custom == cone() ? json::Value(custom.name) : json::Value{{"name", custom.name}};
  };
  const std::vector<Contour> contours = {LinearContour{}, cone(), CustomContour{"Mine", {}, {}}};
  EXPECT_EQ(fx::contour_params(contours, param).dump(), R"(["Linear","Cone",{"name":"Mine"}])");
  EXPECT_EQ(fx::contour_params({}, param).dump(), "[]");
}

}  // namespace
