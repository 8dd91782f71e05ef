// A layer's style: the master switch over the list, order, and the preserved PSD block.
#include <gtest/gtest.h>

#include "doc/effects/layer_style.hpp"
#include "effects_fixtures.hpp"

using namespace effects_fixtures;
using fx::EffectKind;
using ostrel::doc::Effects;
using ostrel::doc::SharedBytes;

namespace {

TEST(Effects, NewStyleIsOnAndEmpty) {
  const Effects style;
  EXPECT_TRUE(style.enabled);
  EXPECT_TRUE(style.items.empty());
  EXPECT_FALSE(style.psd_raw.has_value());
  EXPECT_FALSE(style.reference.has_value());
  EXPECT_FALSE(style.draws_anything());
  EXPECT_EQ(json::to_text(style.items).value(), "[]");
}

TEST(Effects, MasterSwitchLeavesTheListAlone) {
  Effects style;
  style.items.push_back(fx::make_effect<EffectKind::DropShadow>(drop_shadow()));
  EXPECT_TRUE(style.draws_anything());
  style.enabled = false;
  EXPECT_FALSE(style.draws_anything());
  style.enabled = true;
  EXPECT_TRUE(style.draws_anything());
  EXPECT_EQ(style.items.size(), 1u);
  fx::set_enabled(style.items[0], false);
  EXPECT_FALSE(style.draws_anything());
}

TEST(Effects, EqualityFollowsOrderBytesAndReference) {
  const auto shadow = fx::make_effect<EffectKind::DropShadow>(drop_shadow());
  const auto line = fx::make_effect<EffectKind::Stroke>(stroke());
  Effects a;
  a.items = {shadow, line};
  Effects b;
  b.items = {line, shadow};
  EXPECT_NE(a, b);

  a.psd_raw = SharedBytes({1, 2, 3});
  const Effects copy = a;
  EXPECT_EQ(copy, a);
  EXPECT_TRUE(copy.psd_raw->same_buffer(*a.psd_raw));

  Effects other_buffer = a;
  other_buffer.psd_raw = SharedBytes({1, 2, 3});
  EXPECT_FALSE(other_buffer.psd_raw->same_buffer(*a.psd_raw));
  EXPECT_EQ(other_buffer, a);
  Effects without_bytes = a;
  without_bytes.psd_raw.reset();
  EXPECT_NE(without_bytes, a);
  Effects empty_bytes = a;
  empty_bytes.psd_raw = SharedBytes();
  EXPECT_NE(empty_bytes, without_bytes);

  Effects placed = a;
  placed.reference = std::pair{1.5, -2.0};
  EXPECT_NE(placed, a);
  Effects placed_too = a;
  placed_too.reference = std::pair{1.5, -2.0};
  EXPECT_EQ(placed, placed_too);
}

}  // namespace
