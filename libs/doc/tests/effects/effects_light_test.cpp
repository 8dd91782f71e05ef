// The global light's saved form and effect offsets along the light direction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json/writer.hpp"
#include "doc/effects/light.hpp"

namespace json = ostrel::base::json;
using ostrel::doc::effects::GlobalLight;
using ostrel::doc::effects::light_offset;
using ostrel::doc::effects::PixelOffset;

namespace {

TEST(LightOffset, RoundsEachComponentHalfAwayFromZero) {
  struct Case {
    float angle;
    float distance;
    PixelOffset offset;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {90, 5, {0, 5}},                          // light from above casts straight down
      {0, 5, {-5, 0}},                          // light from the right casts to the left
      {180, 5, {5, 0}},     {30, 10, {-9, 5}},  // -8.66 and 5.0
      {135, 5, {4, 4}},                         // 3.54 each way
      {90, 10, {0, 10}},    {120, 0, {0, 0}},
      {-90, 2.5f, {0, -3}},  // -2.5 rounds away from zero
      {0, inf, {0, 0}},      // -inf * 1 is not finite
      {0, NAN, {0, 0}},     {180, 3e9f, {std::numeric_limits<std::int32_t>::max(), 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(light_offset(c.angle, c.distance), c.offset) << c.angle << " " << c.distance;
  }
}

TEST(GlobalLight, DefaultAndSavedForm) {
  EXPECT_EQ(GlobalLight{}, (GlobalLight{120.0f, 30.0f}));
  EXPECT_EQ(json::to_text(GlobalLight{}).value(), R"({"angle":120.0,"altitude":30.0})");
  EXPECT_EQ(json::from_text<GlobalLight>(R"({"altitude":45,"angle":-30.5})").value(),
            (GlobalLight{-30.5f, 45.0f}));
  EXPECT_EQ(json::from_text<GlobalLight>(R"([90,20])").value(), (GlobalLight{90.0f, 20.0f}));
  EXPECT_EQ(json::from_text<GlobalLight>(R"({"angle":120})").error().message,
            "missing field `altitude`");
  EXPECT_EQ(json::from_text<GlobalLight>(R"([120])").error().message,
            "invalid length 1, expected struct GlobalLight with 2 elements");
}

}  // namespace
