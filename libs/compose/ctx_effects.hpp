// The layers whose effects a render prepares before its bands run, and that preparation: building
// a layer's effect maps is the most expensive step of drawing its effects, so a large render
// builds the maps of every effect layer in parallel first and the bands then find them ready.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "compose/advanced.hpp"
#include "compose/ctx.hpp"
#include "doc/layer.hpp"

namespace ostrel::compose::ctx {

// Appends, bottom to top and depth first, the effects source of every layer that would be drawn
// with effects in `rect`: visible, not clipped to a hidden base, with effects switched on and not
// certainly empty there. Groups nested `MAX_NESTING` deep are not entered.
void effect_layers(std::span<const doc::Layer> layers, const Rect& rect, std::size_t depth,
                   std::vector<advanced::Source>& out);

// Runs `action` once per layer that `effect_layers` finds: on the worker pool for two or more,
// on the calling thread for one. The action installs whatever per-thread state it needs itself.
void prepare_effects(std::span<const doc::Layer> layers, const Rect& rect,
                     const std::function<void(const doc::Layer&)>& action);

}  // namespace ostrel::compose::ctx
