// The switch, blend mode and opacity that layer effects share. Nine of the ten effect kinds start
// with one under "common"; bevel and emboss holds two, for its highlight and its shadow, which are
// not the effect's own switch there.
#pragma once

#include <type_traits>

#include "base/json/schema.hpp"
#include "color/blend_mode.hpp"

namespace ostrel::doc::effects {

struct FxCommon {
  bool enabled = true;
  color::blend::BlendMode blend = color::blend::BlendMode::Normal;
  float opacity = 1.0f;  // fraction, 1 = 100 %; stored as given

  // Switched on, with the given blend mode and opacity; checks nothing.
  static constexpr FxCommon make(color::blend::BlendMode blend, float opacity) {
    return {true, blend, opacity};
  }

  friend bool operator==(const FxCommon&, const FxCommon&) = default;
};

constexpr auto json_schema(std::type_identity<FxCommon>) {
  using base::json::field;
  return base::json::record<FxCommon>("FxCommon", field("enabled", &FxCommon::enabled),
                                      field("blend", &FxCommon::blend),
                                      field("opacity", &FxCommon::opacity));
}

}  // namespace ostrel::doc::effects
