// Advanced blending options: defaults, knockout names and PSD values, saved form.
#include <gtest/gtest.h>

#include <string>

#include "base/json/writer.hpp"
#include "doc/advanced/advanced.hpp"

namespace json = ostrel::base::json;
using ostrel::doc::advanced::AdvancedBlending;
using ostrel::doc::advanced::Knockout;
namespace advanced = ostrel::doc::advanced;

namespace {

TEST(Knockout, NamesAndPsdValues) {
  struct Case {
    std::string_view text;
    std::optional<Knockout> knockout;
  };
  const Case cases[] = {
      {"deep", Knockout::Deep},       {"Deep", Knockout::Deep}, {"DEEP", Knockout::Deep},
      {"sHaLLow", Knockout::Shallow}, {"none", Knockout::None}, {" deep", std::nullopt},
      {"deep ", std::nullopt},        {"", std::nullopt},       {"dëep", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(advanced::knockout_from_name(c.text), c.knockout) << c.text;
  }
  EXPECT_EQ(advanced::name(Knockout::Shallow), "shallow");
  EXPECT_EQ(advanced::knockout_from_psd(0), Knockout::None);
  EXPECT_EQ(advanced::knockout_from_psd(1), Knockout::Shallow);
  EXPECT_EQ(advanced::knockout_from_psd(2), Knockout::Deep);
  EXPECT_EQ(advanced::knockout_from_psd(7), Knockout::Deep);
  EXPECT_EQ(advanced::to_psd(Knockout::Deep), 2);
}

TEST(AdvancedBlending, DefaultsAndChanges) {
  AdvancedBlending options;
  EXPECT_TRUE(options.is_default());
  EXPECT_FALSE(options.blend_interior);
  EXPECT_TRUE(options.blend_clipped);
  EXPECT_TRUE(options.transparency_shapes);
  options.vector_mask_hides_effects = true;
  EXPECT_FALSE(options.is_default());
  options = {};
  options.knockout = Knockout::Shallow;
  EXPECT_FALSE(options.is_default());
}

TEST(AdvancedBlending, SavedForm) {
  AdvancedBlending options;
  options.knockout = Knockout::Deep;
  options.blend_clipped = false;
  EXPECT_EQ(json::to_text(options).value(),
            R"({"knockout":"deep","blendInterior":false,"blendClipped":false,)"
            R"("transparencyShapes":true,"layerMaskHidesEffects":false,)"
            R"("vectorMaskHidesEffects":false})");

  EXPECT_EQ(json::from_text<AdvancedBlending>("{}").value(), AdvancedBlending{});
  AdvancedBlending unclipped;
  unclipped.blend_clipped = false;
  EXPECT_EQ(json::from_text<AdvancedBlending>(R"({"blendClipped":false})").value(), unclipped);
  AdvancedBlending deep_interior;
  deep_interior.knockout = Knockout::Deep;
  deep_interior.blend_interior = true;
  EXPECT_EQ(json::from_text<AdvancedBlending>(R"(["deep",true])").value(), deep_interior);

  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"knockout":"Deep"})",
       "unknown variant `Deep`, expected one of `none`, `shallow`, `deep`"},
      {R"({"blendClipped":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"blendInterior":true,"blendInterior":false})", "duplicate field `blendInterior`"},
      {R"(["none",false,true,true,false,false,true])",
       "invalid length 7, expected fewer elements in array"},
      {"7", "invalid type: integer `7`, expected struct AdvancedBlending"},
  };
  for (const auto& c : cases) {
    auto result = json::from_text<AdvancedBlending>(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().message, c.message) << c.text;
  }
}

}  // namespace
