// Lock flags and label colours: the set rules, union, spellings and JSON forms.
#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "doc/locks.hpp"

namespace json = ostrel::base::json;
using ostrel::doc::LabelColor;
using ostrel::doc::Locks;

namespace {

TEST(Locks, SetKeepsTransparencyOffWhilePixelsIsOn) {
  Locks locks;
  locks.pixels = true;
  EXPECT_TRUE(locks.set("transparency", true));
  EXPECT_FALSE(locks.transparency);

  Locks other;
  other.transparency = true;
  EXPECT_TRUE(other.set("pixels", true));
  EXPECT_TRUE(other.pixels);
  EXPECT_FALSE(other.transparency);

  Locks kept;
  kept.transparency = true;
  EXPECT_TRUE(kept.set("pixels", false));
  EXPECT_TRUE(kept.transparency);
}

TEST(Locks, UnknownNamesChangeNothing) {
  Locks locks;
  for (const char* name : {"Position", "position ", "", "everything"}) {
    EXPECT_FALSE(locks.set(name, true)) << name;
  }
  EXPECT_EQ(locks, Locks{});
  EXPECT_FALSE(locks.any());
  EXPECT_TRUE(locks.set("artboard", true));
  EXPECT_TRUE(locks.any());
}

TEST(Locks, UnionIsFlagwiseOr) {
  Locks a;
  a.pixels = true;
  Locks b;
  b.transparency = true;
  Locks both = Locks::union_of(a, b);
  EXPECT_TRUE(both.pixels && both.transparency);
  EXPECT_FALSE(both.position || both.artboard || both.all);
}

TEST(Locks, JsonForm) {
  Locks locks;
  locks.position = true;
  EXPECT_EQ(
      json::to_text(locks).value(),
      R"({"transparency":false,"pixels":false,"position":true,"artboard":false,"all":false})");
  EXPECT_EQ(
      json::from_text<Locks>(
          R"({"all":true,"pixels":false,"x":1,"artboard":false,"position":true,"transparency":false})")
          .value(),
      (Locks{false, false, true, false, true}));
  EXPECT_EQ(json::from_text<Locks>("[true,false,false,false,true]").value(),
            (Locks{true, false, false, false, true}));
  EXPECT_EQ(json::from_text<Locks>(
                R"({"transparency":false,"pixels":false,"position":true,"artboard":false})")
                .error()
                .message,
            "missing field `all`");
  EXPECT_EQ(json::from_text<Locks>("[true]").error().message,
            "invalid length 1, expected struct Locks with 5 elements");
  EXPECT_EQ(json::from_text<Locks>("3").error().message,
            "invalid type: integer `3`, expected struct Locks");
}

TEST(LabelColor, Spellings) {
  EXPECT_EQ(id(LabelColor::None), "none");
  EXPECT_EQ(label(LabelColor::None), "No Color");
  EXPECT_EQ(id(LabelColor::Fuchsia), "fuchsia");
  EXPECT_EQ(label(LabelColor::Seafoam), "Seafoam");
  EXPECT_EQ(ostrel::doc::label_color_from_id("gray"), LabelColor::Gray);
  for (const char* text : {"grey", "Red", "", " red"}) {
    EXPECT_EQ(ostrel::doc::label_color_from_id(text), std::nullopt) << text;
  }
}

TEST(LabelColor, JsonForm) {
  EXPECT_EQ(json::to_text(LabelColor::Red).value(), "\"Red\"");
  EXPECT_EQ(json::from_text<LabelColor>("\"Red\"").value(), LabelColor::Red);
  EXPECT_EQ(json::from_text<LabelColor>(R"({"Indigo":null})").value(), LabelColor::Indigo);
  EXPECT_EQ(json::from_text<LabelColor>("\"red\"").error().message,
            "unknown variant `red`, expected one of `None`, `Red`, `Orange`, `Yellow`, `Green`, "
            "`Blue`, `Violet`, `Gray`, `Seafoam`, `Indigo`, `Magenta`, `Fuchsia`");
  EXPECT_EQ(json::from_text<LabelColor>("1").error().message,
            "invalid type: integer `1`, expected string or map");
  EXPECT_EQ(json::from_text<LabelColor>(R"({"Red":null,"Blue":null})").error().message,
            "invalid value: map, expected map with a single key");
}

}  // namespace
