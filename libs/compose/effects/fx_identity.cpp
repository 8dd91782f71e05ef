// The layer identity of effect-map keys and the bytes of a document's effect maps.
#include "compose/effects/fx_identity.hpp"

#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "color/blend_mode.hpp"
#include "compose/effects/queries.hpp"
#include "doc/effects/debug_text.hpp"

namespace ostrel::compose::fx_cache {
namespace {

using doc::effects::debug_text;

std::string effects_text(const doc::Effects& effects) {
  std::string s = effects.enabled ? "on[" : "off[";
  for (const auto& e : effects.items) {
    s += debug_text(e);
    s += ';';
  }
  s += ']';
  if (effects.reference) {
    s += std::to_string(effects.reference->first) + "," + std::to_string(effects.reference->second);
  }
  return s;
}

// Everything of the layer but the children of a group.
void own_identity_head(const doc::Layer& layer, KeyHasher& h, Deps* deps) {
  h.u64(layer.id.value);
  h.f32(layer.fill_opacity);
  if (const auto* adjustment = std::get_if<doc::adjust::Adjustment>(&layer.content.value)) {
    h.text(debug_text(*adjustment));
  } else if (const auto* fill = std::get_if<doc::Fill>(&layer.content.value)) {
    h.text(debug_text(*fill));
    if (layer.fill_cache && layer.fill_cache->fill == *fill) {
      h.u64(surface_fp(layer.fill_cache->surface, deps));
    }
  } else if (!layer.is_group()) {
    const raster::Surface* surface = layer.surface();
    h.u64(surface != nullptr ? surface_fp(*surface, deps) : 0);
  }
}

void own_identity_tail(const doc::Layer& layer, KeyHasher& h, Deps* deps) {
  if (const auto* group = std::get_if<doc::Group>(&layer.content.value)) {
    h.text(group->artboard ? debug_text(*group->artboard) : std::string("None"));
  }
  if (layer.mask) {
    h.u64(surface_fp(layer.mask->surface, deps));
    h.u8(layer.mask->enabled ? 1 : 0);
    h.f32(layer.mask->density);
    h.f32(layer.mask->feather);
  }
  if (layer.vector_mask) {
    h.text(debug_text(*layer.vector_mask));
  }
  h.text(effects_text(layer.effects));
  const auto& adv = layer.advanced;
  h.u64(static_cast<std::uint64_t>(adv.knockout));
  h.u8(adv.blend_interior ? 1 : 0);
  h.u8(adv.blend_clipped ? 1 : 0);
  h.u8(adv.transparency_shapes ? 1 : 0);
  h.u8(adv.layer_mask_hides_effects ? 1 : 0);
  h.u8(adv.vector_mask_hides_effects ? 1 : 0);
  h.u64(layer.blend_if.ranges.size());
  h.text(debug_text(layer.blend_if));
  h.u8(0xfe);
}

std::size_t add_sat(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max()
                                                         : a + b;
}

std::size_t region_bytes(std::span<const doc::Layer> layers, const geom::Rect& region,
                         const SourceBounds& bounds, const OutlineShape& from_outline, int depth) {
  std::size_t total = 0;
  for (const doc::Layer& layer : layers) {
    if (!layer.visible) {
      continue;
    }
    if (effects::has_effects(layer)) {
      std::int32_t m = effects::margin(layer);
      geom::Rect r = bounds(layer).inflate(m).intersect(region.inflate(m));
      bool outline_planes =
          layer.content.kind() == doc::ContentKind::Shape && !(from_outline && from_outline(layer));
      std::size_t planes = effects::composite::map_count(layer.effects, outline_planes);
      std::size_t area = std::size_t{r.width()} * r.height();
      std::size_t max = std::numeric_limits<std::size_t>::max();
      std::size_t bytes = planes != 0 && area > max / 4 / planes ? max : 4 * planes * area;
      total = add_sat(total, bytes);
    }
    if (const auto* children = layer.children(); children != nullptr && depth < 64) {
      total = add_sat(total, region_bytes(*children, region, bounds, from_outline, depth + 1));
    }
  }
  return total;
}

}  // namespace

void layer_identity(const doc::Layer& layer, KeyHasher& h, Deps* deps) {
  // Pre-order: a group's head, then per child its blending switches and its whole identity, then
  // the group's tail.
  struct Frame {
    const doc::Layer* layer;
    std::size_t next = 0;
  };
  std::vector<Frame> stack{{&layer}};
  own_identity_head(layer, h, deps);
  while (!stack.empty()) {
    Frame& top = stack.back();
    const std::vector<doc::Layer>* children = top.layer->children();
    if (children != nullptr && top.next < children->size()) {
      const doc::Layer& child = (*children)[top.next++];
      h.u8(child.visible ? 1 : 0);
      h.f32(child.opacity);
      h.u8(child.clipped ? 1 : 0);
      h.text(color::blend::to_string(child.blend));
      own_identity_head(child, h, deps);
      stack.push_back({&child});
      continue;
    }
    own_identity_tail(*top.layer, h, deps);
    stack.pop_back();
  }
}

std::uint64_t layer_identity(const doc::Layer& layer, Deps* deps) {
  KeyHasher h;
  layer_identity(layer, h, deps);
  return h.finish();
}

std::size_t fx_region_bytes(std::span<const doc::Layer> layers, const geom::Rect& region,
                            const SourceBounds& bounds, const OutlineShape& from_outline) {
  return region_bytes(layers, region, bounds, from_outline, 0);
}

bool fx_over_budget(std::span<const doc::Layer> layers, const geom::Rect& region,
                    const SourceBounds& bounds, const OutlineShape& from_outline) {
  return fx_region_bytes(layers, region, bounds, from_outline) > effect_cache_budget();
}

}  // namespace ostrel::compose::fx_cache
