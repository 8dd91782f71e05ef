// The finiteness check: paths of the first non-finite float, and what always passes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "format/finite.hpp"

namespace fixture3 {

struct Layer {
  std::string name;
  float opacity = 1;
  std::optional<double> feather;
  std::vector<std::int32_t> ids;
};
constexpr auto json_schema(std::type_identity<Layer>) {
  using namespace ostrel::base::json;
  return record<Layer>("Layer", field("name", &Layer::name), field("opacity", &Layer::opacity),
                       field("feather", &Layer::feather), field("ids", &Layer::ids));
}

struct Glow {
  float size = 0;
};
constexpr auto json_schema(std::type_identity<Glow>) {
  using namespace ostrel::base::json;
  return record<Glow>("Glow", field("size", &Glow::size));
}
struct Off {};
using Effect = std::variant<Off, Glow>;
constexpr auto json_schema(std::type_identity<Effect>) {
  return ostrel::base::json::variant<Effect>("Effect", "Off", "OuterGlow");
}

struct Document {
  std::vector<Layer> layers;
  std::vector<Effect> effects;
  std::map<std::string, double> values;
};
constexpr auto json_schema(std::type_identity<Document>) {
  using namespace ostrel::base::json;
  return record<Document>("Document", field("layers", &Document::layers),
                          field("effects", &Document::effects), field("values", &Document::values));
}

struct Manifest {
  Document document;
};
constexpr auto json_schema(std::type_identity<Manifest>) {
  using namespace ostrel::base::json;
  return record<Manifest>("Manifest", field("document", &Manifest::document));
}

}  // namespace fixture3

using namespace fixture3;
namespace fin = ostrel::format::finite;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

Manifest sample() {
  Manifest m;
  m.document.layers = {{"a", 1, std::nullopt, {1, 2}}, {"b", 0.5f, 2.0, {}}, {"c", 0, {}, {}}};
  m.document.effects = {Off{}, Glow{3}};
  m.document.values = {{"k", 1.0}};
  return m;
}

TEST(FiniteCheck, PassesFiniteValuesAndEdgeFloats) {
  auto m = sample();
  m.document.layers[0].opacity = -0.0f;
  m.document.layers[1].opacity = std::numeric_limits<float>::denorm_min();
  m.document.layers[2].opacity = std::numeric_limits<float>::max();
  EXPECT_TRUE(fin::check(m).has_value());
}

TEST(FiniteCheck, ReportsThePathOfTheFirstBadFloat) {
  struct Case {
    void (*spoil)(Manifest&);
    std::string path;
  };
  const Case cases[] = {
      {[](Manifest& m) { m.document.layers[2].opacity = NaN; }, "document.layers[2].opacity"},
      {[](Manifest& m) { m.document.layers[1].feather = -INFINITY; }, "document.layers[1].feather"},
      {[](Manifest& m) { std::get<Glow>(m.document.effects[1]).size = INFINITY; },
       "document.effects[1].OuterGlow.size"},
      {[](Manifest& m) { m.document.values["a\"b\n"] = NaN; }, "document.values.a\\\"b\\n"},
      // Only the first in saving order is reported.
      {[](Manifest& m) {
         m.document.layers[1].opacity = NaN;
         m.document.layers[0].feather = NaN;
       },
       "document.layers[0].feather"},
  };
  for (const auto& c : cases) {
    auto m = sample();
    c.spoil(m);
    auto result = fin::check(m);
    ASSERT_FALSE(result.has_value()) << c.path;
    EXPECT_EQ(result.error(), (fin::CheckError{fin::CheckError::Kind::NonFinite, c.path}));
  }
}

TEST(FiniteCheck, BareValueHasAnEmptyPath) {
  EXPECT_EQ(fin::check(std::vector<float>{1, NaN}).error().text, "[1]");
  EXPECT_EQ(fin::check(NaN).error().text, "");
}

}  // namespace
