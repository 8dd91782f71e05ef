// The effect-source combination over a layer list.
#include "compose/extents/effect_source.hpp"

#include <vector>

namespace ostrel::compose::extents {
namespace {

struct Frame {
  std::span<const doc::Layer> layers;
  std::size_t next = 0;
  geom::Rect accumulated;
  std::int32_t margin = 0;  // of the group whose children these are, applied when they are done
};

void merge(geom::Rect& accumulated, geom::Rect contribution, std::int32_t margin) {
  if (contribution.is_empty()) {
    return;
  }
  accumulated = accumulated.union_with(contribution.inflate(margin));
}

}  // namespace

geom::Rect children_effect_source_bounds(std::span<const doc::Layer> layers,
                                         const geom::Rect& start, const geom::Rect& region,
                                         const EffectSourceQueries& queries) {
  std::vector<Frame> stack;
  stack.push_back({layers, 0, start, 0});
  while (true) {
    Frame& frame = stack.back();
    if (frame.next == frame.layers.size()) {
      if (stack.size() == 1) {
        return frame.accumulated;
      }
      const geom::Rect done = frame.accumulated;
      const std::int32_t margin = frame.margin;
      stack.pop_back();
      merge(stack.back().accumulated, done, margin);
      continue;
    }
    const doc::Layer& layer = frame.layers[frame.next++];
    if (!layer.visible) {
      continue;
    }
    const std::int32_t margin = queries.has_effects(layer) ? queries.margin(layer) : 0;
    const auto* children = layer.children();
    if (children && !layer.artboard() && !queries.shapeless(layer)) {
      stack.push_back({*children, 0, queries.frame_stroke_bounds(layer, region), margin});
      continue;
    }
    merge(frame.accumulated, queries.layer_bounds(layer, region), margin);
  }
}

}  // namespace ostrel::compose::extents
