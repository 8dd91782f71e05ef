// Advanced blending: knockout (none, shallow, deep), clipped layers composited as a group or one
// by one, the masks that hide a layer's effects, and the layer from which effects are computed.
// Also two questions for other parts: whether a layer needs any of these paths, and whether its
// extent is independent of its pixels. Nothing here keeps state between calls.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "compose/buffer.hpp"
#include "compose/ctx.hpp"
#include "doc/layer.hpp"

namespace ostrel::compose::advanced {

// The backdrop a knockout reveals: the stack's floor, lent, or a buffer built for it.
struct Target {
  const Buffer* lent = nullptr;
  std::optional<Buffer> owned;

  const Buffer* get() const { return owned ? &*owned : lent; }
};

// The layer needs any path of this module.
bool advanced_active(const doc::Layer& layer, std::span<const doc::Layer> clipped);
// The stack must keep a floor copy: a visible unclipped layer knocks out shallow.
bool needs_floor(std::span<const doc::Layer> layers);
// None for no knockout, the floor for a shallow knockout with one, else the deep target.
std::optional<Target> knockout_target(const doc::Layer& layer, const Buffer* floor,
                                      const Rect& rect, const Ctx& ctx, bool top_level,
                                      bool isolated);
// The knockout strength per pixel.
std::vector<float> knockout_shape(const doc::Layer& layer, const Rect& rect, const Ctx& ctx);
// Knocks the layer's shape through to the target, runs the compositing step, then gives back
// part of what was removed when the layer's opacity is below 1.
void knockout(const doc::Layer& layer, Buffer& buffer, const Buffer& target, bool cap_to_group,
              const Ctx& ctx, const std::function<void(Buffer&)>& step);

// The clipped layers composite one by one (blend clipped layers as group is off).
bool clips_individually(const doc::Layer& base, std::span<const doc::Layer> clipped);
void composite_clipped_individually(const doc::Layer& base, std::span<const doc::Layer> clipped,
                                    Buffer& buffer, const Ctx& ctx, const Buffer* target,
                                    bool top_level, bool isolated);
// Composites the visible clipped layers onto the base's own pixels in `buffer`.
void composite_clipped(std::span<const doc::Layer> clipped, Buffer& buffer, const Ctx& ctx);

// The layer itself, or an owned copy without the masks that hide its effects.
using Source = std::variant<const doc::Layer*, doc::Layer>;
Source effects_source(const doc::Layer& layer);
inline const doc::Layer& source_layer(const Source& s) {
  return s.index() == 0 ? *std::get<0>(s) : std::get<1>(s);
}
// The values of the masks that hide the layer's effects, or none.
std::optional<std::vector<float>> hiding_mask(const doc::Layer& layer, const Rect& rect,
                                              const Ctx& ctx);
// Where a value V is below 1: the pixel mixes from `before` towards the buffer by max(V, 0).
void apply_hiding_mask(Buffer& buffer, const Buffer& before, std::span<const float> values);

// The layer's knockout and effects are not bounded by its pixels.
bool shapeless(const doc::Layer& layer);

// The premultiplied mix of a kept pixel p and a mixed-in pixel q by k.
Rgba premultiplied_mix(const Rgba& p, const Rgba& q, float k);

}  // namespace ostrel::compose::advanced
