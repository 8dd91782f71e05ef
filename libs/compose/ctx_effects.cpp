// Choosing and preparing the effect layers of a render.
#include "compose/ctx_effects.hpp"

#include "base/parallel.hpp"
#include "compose/content.hpp"
#include "compose/fx_entry.hpp"

namespace ostrel::compose::ctx {

void effect_layers(std::span<const doc::Layer> layers, const Rect& rect, std::size_t depth,
                   std::vector<advanced::Source>& out) {
  bool base_visible = true;
  for (const doc::Layer& layer : layers) {
    const bool taken = layer.visible && (!layer.clipped || base_visible);
    if (!taken) {
      // A hidden base hides the layers clipped to it; a hidden clipped layer changes nothing.
      if (!layer.clipped) {
        base_visible = false;
      }
      continue;
    }
    if (fx::has_effects(layer) && !content::empty_in(layer, rect)) {
      out.push_back(advanced::effects_source(layer));
    }
    if (const auto* children = layer.children(); children && depth < MAX_NESTING) {
      effect_layers(*children, rect, depth + 1, out);
    }
    base_visible = true;
  }
}

void prepare_effects(std::span<const doc::Layer> layers, const Rect& rect,
                     const std::function<void(const doc::Layer&)>& action) {
  std::vector<advanced::Source> found;
  effect_layers(layers, rect, 0, found);
  if (found.size() == 1) {
    action(advanced::source_layer(found.front()));
  } else if (found.size() > 1) {
    base::parallel_for(found.size(),
                       [&](std::size_t i) { action(advanced::source_layer(found[i])); });
  }
}

}  // namespace ostrel::compose::ctx
