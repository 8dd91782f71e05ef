// Turns a run-time blend mode into a compile-time one: one table lookup, then code specialised for
// that mode. Shared by the scalar entry points and the row loops.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "color/blend_mode.hpp"

namespace ostrel::color::blend::detail {

// Calls f(std::integral_constant<BlendMode, M>) for the run-time mode; an out-of-range value (only
// reachable by casting) is treated as Normal.
template <class F>
inline decltype(auto) with_mode(BlendMode mode, F&& f) {
  using Fn = decltype(f(std::integral_constant<BlendMode, BlendMode::Normal>{})) (*)(F&);
  static constexpr auto TABLE = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Fn, BLEND_MODE_COUNT>{[](F& g) -> decltype(auto) {
      return g(std::integral_constant<BlendMode, static_cast<BlendMode>(I)>{});
    }...};
  }
  (std::make_index_sequence<BLEND_MODE_COUNT>{});
  auto index = static_cast<std::size_t>(mode);
  return TABLE[index < BLEND_MODE_COUNT ? index : static_cast<std::size_t>(BlendMode::Normal)](f);
}

}  // namespace ostrel::color::blend::detail
