// Smart filter records: the saved form, equality of parameters, and the filter-command allow-list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/smart_filter.hpp"

namespace json = ostrel::base::json;
using ostrel::color::blend::BlendMode;
using ostrel::doc::FilterCommands;
using ostrel::doc::SmartFilter;

namespace {

SmartFilter displace() {
  return {"filter.distort.displace", json::Value{{"scale", 10}, {"map", "a.psd"}},
          BlendMode::Multiply, 0.5f, true};
}

TEST(SmartFilter, SavedForm) {
  const std::string text =
      R"({"command":"filter.distort.displace","params":{"map":"a.psd","scale":10},)"
      R"("blend":"Multiply","opacity":0.5,"visible":true})";
  EXPECT_EQ(json::to_text(displace()).value(), text);
  EXPECT_EQ(json::from_text<SmartFilter>(text).value(), displace());

  // Parameter keys come out sorted whatever order they were given in.
  auto reordered = json::from_text<SmartFilter>(
                       R"({"visible":false,"opacity":1,"blend":"Normal","extra":[1],)"
                       R"("params":{"z":1,"a":[true,null]},"command":"filter.blur.blur"})")
                       .value();
  EXPECT_EQ(json::to_text(reordered).value(),
            R"({"command":"filter.blur.blur","params":{"a":[true,null],"z":1},"blend":"Normal",)"
            R"("opacity":1.0,"visible":false})");

  auto null_params =
      json::from_text<SmartFilter>(
          R"({"command":"c","params":null,"blend":"Normal","opacity":1,"visible":true})")
          .value();
  EXPECT_TRUE(null_params.params.is_null());
  EXPECT_TRUE(json::to_text(null_params).value().find(R"("params":null)") != std::string::npos);

  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"command":"c","blend":"Normal","opacity":1,"visible":true})", "missing field `params`"},
      {R"({"command":"c","params":{},"blend":"Normal","opacity":1})", "missing field `visible`"},
      {R"({"command":1,"params":{},"blend":"Normal","opacity":1,"visible":true})",
       "invalid type: integer `1`, expected a string"},
      {R"(["c",{},"Normal",1])", "invalid length 4, expected struct SmartFilter with 5 elements"},
      {R"(["c",{},"Normal",1,true,0])", "invalid length 6, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    auto result = json::from_text<SmartFilter>(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().message, c.message) << c.text;
  }
  std::vector<SmartFilter> none;
  EXPECT_EQ(json::to_text(none).value(), "[]");
}

TEST(SmartFilter, EqualityKeepsNumberKindsApart) {
  auto a = displace();
  auto b = displace();
  EXPECT_EQ(a, b);
  b.params["scale"] = 10.0;
  EXPECT_NE(a, b);
  b = displace();
  b.visible = false;
  EXPECT_NE(a, b);
  b = displace();
  b.opacity = NAN;
  EXPECT_NE(b, SmartFilter(b));
}

TEST(SmartFilter, OnlyFilterCommandsAreAdmitted) {
  const auto& builtin = ostrel::doc::builtin_filter_commands();
  EXPECT_TRUE(builtin.is_filter_command("filter.distort.displace"));
  EXPECT_TRUE(builtin.is_filter_command("image.adjustments.levels"));
  EXPECT_FALSE(builtin.is_filter_command("file.save"));
  EXPECT_FALSE(builtin.is_filter_command("filter."));
  EXPECT_FALSE(builtin.is_filter_command("filter.lastFilter"));
  EXPECT_FALSE(builtin.is_filter_command("FILTER.BLUR.BLUR"));
  auto ids = ostrel::doc::builtin_filter_command_ids();
  EXPECT_TRUE(std::adjacent_find(ids.begin(), ids.end()) == ids.end());

  std::vector<SmartFilter> filters = {displace(), displace(), displace(), displace()};
  filters[1].command = "layer.delete";
  filters[2].command = "bad\"id\n";
  filters[3].command = "filter.blur.gaussianBlur";
  auto warnings = ostrel::doc::admit_smart_filters(filters, builtin);
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].command, "filter.distort.displace");
  EXPECT_EQ(filters[1].command, "filter.blur.gaussianBlur");
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          R"(smart filter "layer.delete" was dropped: it names no filter command)",
                          R"(smart filter "bad\"id\n" was dropped: it names no filter command)"}));

  // The registry, once it exists, decides in place of the built-in list.
  struct OnlyBlur final : FilterCommands {
    bool is_filter_command(std::string_view id) const override { return id == "filter.blur.blur"; }
  };
  std::vector<SmartFilter> more = {displace()};
  more.push_back(displace());
  more[1].command = "filter.blur.blur";
  EXPECT_EQ(ostrel::doc::admit_smart_filters(more, OnlyBlur{}).size(), 1u);
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(more[0].command, "filter.blur.blur");
}

}  // namespace
