// Variables and data sets: lookups, the tagged JSON forms and their refusals.
#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "doc/variables/variables.hpp"

namespace json = ostrel::base::json;
using namespace ostrel::doc::variables;

namespace {

template <class T>
std::string error_of(std::string_view text) {
  auto result = json::from_text<T>(text);
  EXPECT_FALSE(result.has_value()) << text;
  return result ? std::string() : result.error().message;
}

TEST(Variables, Lookups) {
  Variables v;
  v.data_sets = {{"Set", {}}, {"Other", {}}, {"Set", {}}};
  v.defs = {{"title", ostrel::doc::LayerId{4}, TextReplacement{}},
            {"title", ostrel::doc::LayerId{5}, Visibility{}}};
  EXPECT_EQ(v.data_set_index("Set"), 0u);
  EXPECT_EQ(v.data_set_index("set"), std::nullopt);
  ASSERT_NE(v.def("title"), nullptr);
  EXPECT_EQ(v.def("title")->layer.value, 4u);
  EXPECT_EQ(v.def("Title"), nullptr);

  Variables active_only;
  active_only.active = 0;
  EXPECT_TRUE(active_only.is_empty());
  EXPECT_NE(active_only, Variables{});
}

TEST(Variables, AlignFractions) {
  EXPECT_EQ(align_fractions(PixelAlign::TopLeft), (std::pair{0.0, 0.0}));
  EXPECT_EQ(align_fractions(PixelAlign::TopRight), (std::pair{1.0, 0.0}));
  EXPECT_EQ(align_fractions(PixelAlign::CenterLeft), (std::pair{0.0, 0.5}));
  EXPECT_EQ(align_fractions(PixelAlign::BottomCenter), (std::pair{0.5, 1.0}));
}

TEST(Variables, DefaultRecordForms) {
  EXPECT_EQ(json::to_text(Variables{}).value(), R"({"defs":[],"data_sets":[],"active":null})");
  EXPECT_EQ(json::from_text<Variables>("{}").value(), Variables{});
  EXPECT_EQ(json::from_text<Variables>("[]").value(), Variables{});
}

TEST(Variables, RoundTrip) {
  Variables v;
  v.defs = {{"photo", ostrel::doc::LayerId{9},
             PixelReplacement{PixelMethod::AsIs, PixelAlign::BottomRight, true}},
            {"shown", ostrel::doc::LayerId{3}, Visibility{}}};
  v.data_sets = {{"One",
                  {{"shown", VisibilityValue{true}},
                   {"photo", PixelsValue{"a.png"}},
                   {"title", TextValue{"Hi"}}}}};
  v.active = 0;
  auto text = json::to_text(v).value();
  EXPECT_EQ(
      text,
      R"({"defs":[{"name":"photo","layer":9,"kind":{"type":"pixelReplacement","method":"asIs","align":"bottomRight","clip":true}},)"
      R"({"name":"shown","layer":3,"kind":{"type":"visibility"}}],)"
      R"("data_sets":[{"name":"One","values":[{"variable":"shown","kind":"visibility","value":true},)"
      R"({"variable":"photo","kind":"pixels","value":"a.png"},{"variable":"title","kind":"text","value":"Hi"}]}],"active":0})");
  EXPECT_EQ(json::from_text<Variables>(text).value(), v);
}

TEST(VarKind, ReadingForms) {
  EXPECT_EQ(json::from_text<VarKind>(R"({"align":"topRight","type":"pixelReplacement"})").value(),
            VarKind(PixelReplacement{PixelMethod::Fit, PixelAlign::TopRight, false}));
  EXPECT_EQ(json::from_text<VarKind>(R"({"type":"visibility","method":"fill"})").value(),
            VarKind(Visibility{}));
  EXPECT_EQ(json::from_text<VarKind>(R"(["pixelReplacement","fill"])").value(),
            VarKind(PixelReplacement{PixelMethod::Fill, PixelAlign::Center, false}));
  EXPECT_EQ(json::from_text<VarKind>(R"(["textReplacement"])").value(), VarKind(TextReplacement{}));

  EXPECT_EQ(error_of<VarKind>(R"({"method":"fit"})"), "missing field `type`");
  EXPECT_EQ(error_of<VarKind>(R"({"type":"hidden"})"),
            "unknown variant `hidden`, expected one of `visibility`, `textReplacement`, "
            "`pixelReplacement`");
  EXPECT_EQ(error_of<VarKind>(R"({"type":1})"),
            "invalid type: integer `1`, expected variant identifier");
  EXPECT_EQ(error_of<VarKind>("3"),
            "invalid type: integer `3`, expected internally tagged enum "
            "VarKind");
  EXPECT_EQ(error_of<VarKind>(R"({"type":"pixelReplacement","method":"Fit"})"),
            "unknown variant `Fit`, expected one of `fit`, `fill`, `asIs`, `conform`");
  EXPECT_EQ(error_of<VarKind>(R"({"type":"pixelReplacement","align":7})"),
            "invalid type: integer `7`, expected string or map");
  EXPECT_EQ(error_of<VarKind>(R"(["pixelReplacement","fit","center",true,1])"),
            "invalid length 5, expected fewer elements in array");
}

TEST(DataValue, ReadingForms) {
  auto value =
      json::from_text<DataValue>(R"({"value":"b.png","extra":1,"kind":"pixels","variable":"v"})")
          .value();
  EXPECT_EQ(value, (DataValue{"v", PixelsValue{"b.png"}}));
  EXPECT_EQ(json::to_text(value).value(), R"({"variable":"v","kind":"pixels","value":"b.png"})");

  EXPECT_EQ(error_of<DataValue>(R"({"variable":"v","kind":"text"})"), "missing field `value`");
  EXPECT_EQ(error_of<DataValue>(R"({"variable":"v","value":"x"})"), "missing field `kind`");
  EXPECT_EQ(error_of<DataValue>(R"({"variable":"v","kind":"image","value":"x"})"),
            "unknown variant `image`, expected one of `visibility`, `text`, `pixels`");
  EXPECT_EQ(error_of<DataValue>(R"({"variable":"v","kind":"visibility","value":"yes"})"),
            "invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(error_of<DataValue>(R"({"variable":"v","kind":"text","value":3})"),
            "invalid type: integer `3`, expected a string");
  EXPECT_EQ(error_of<DataValue>(R"({"variable":"v","kind":5,"value":3})"),
            "invalid type: integer `5`, expected string or map");
  EXPECT_EQ(error_of<DataValue>(R"(["v","text","x"])"),
            "invalid type: sequence, expected struct DataValue");
}

TEST(Variables, RecordRefusals) {
  EXPECT_EQ(error_of<VariableDef>("[]"),
            "invalid length 0, expected struct VariableDef with 3 elements");
  EXPECT_EQ(error_of<DataSet>("[]"), "invalid length 0, expected struct DataSet with 2 elements");
  EXPECT_EQ(error_of<VariableDef>(R"({"name":"a","kind":{"type":"visibility"}})"),
            "missing field `layer`");
  EXPECT_EQ(error_of<Variables>(R"({"active":-1})"), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(error_of<Variables>(R"({"active":1.5})"),
            "invalid type: floating point `1.5`, expected u64");
  EXPECT_EQ(error_of<Variables>("\"x\""), "invalid type: string \"x\", expected struct Variables");
}

// A value naming an unknown variable, or of the wrong kind for its variable, is kept as it is.
TEST(Variables, UnmatchedValuesAreKept) {
  auto text =
      R"({"defs":[{"name":"v","layer":1,"kind":{"type":"visibility"}}],"data_sets":[{"name":"s","values":[{"variable":"v","kind":"text","value":"t"},{"variable":"w","kind":"visibility","value":false}]}],"active":null})";
  auto v = json::from_text<Variables>(text).value();
  EXPECT_EQ(json::to_text(v).value(), text);
}

}  // namespace
