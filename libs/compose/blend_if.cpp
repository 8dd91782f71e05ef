// Blend-if weights and mixing.
#include "compose/blend_if.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "compose/content.hpp"
#include "compose/layer_model.hpp"

namespace ostrel::compose::blend_if {

namespace {

thread_local std::uint32_t BLEND_IF_GROUPS = 0;

// Sets the counter for a scope and puts it back, also by unwinding.
class GroupScope {
 public:
  explicit GroupScope(std::uint32_t value) : saved_(std::exchange(BLEND_IF_GROUPS, value)) {}
  GroupScope(const GroupScope&) = delete;
  GroupScope& operator=(const GroupScope&) = delete;
  ~GroupScope() { BLEND_IF_GROUPS = saved_; }

 private:
  std::uint32_t saved_;
};

float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Halves away from zero.
float nearest(float v) { return std::round(v); }

}  // namespace

std::uint32_t blend_if_groups() { return BLEND_IF_GROUPS; }

float snap(float c) {
  const float e = nearest(c * 255.0f);
  if (nearest(c * 32768.0f) == nearest(e * 32768.0f / 255.0f)) {
    return e;
  }
  return c * 255.0f;
}

float grey(float r, float g, float b) {
  const float sum = 30.0f * r + 59.0f * g + 11.0f * b;
  if (r == std::floor(r) && g == std::floor(g) && b == std::floor(b)) {
    return std::floor((sum + 49.0f) / 100.0f);
  }
  return sum / 100.0f;
}

bool blend_if_active(const doc::Layer& layer, color::ColorMode mode) {
  switch (mode) {
    case color::ColorMode::Grayscale:
    case color::ColorMode::Rgb:
    case color::ColorMode::Duotone:
      return !layer.blend_if.is_default();
    default:
      return false;
  }
}

void apply_blend_if(const doc::Layer& layer, const Buffer& k, Buffer& r, const Ctx& ctx) {
  std::optional<Buffer> src;
  const doc::adjust::Adjustment* adj = model::adjustment(layer);
  if (adj) {
    src = k;
    ctx.apply_adjustment(layer, *adj, *src);
  } else if (!(layer.is_group() && BLEND_IF_GROUPS > 1)) {
    GroupScope scope(BLEND_IF_GROUPS + (layer.is_group() ? 1u : 0u));
    src = content::render_content(layer, r.rect, ctx);
  }
  const bool rgb = ctx.mode() == color::ColorMode::Rgb;
  const auto& ranges = layer.blend_if;
  const doc::blend_if::BlendRangePair pairs[4] = {ranges.get(0), ranges.get(1), ranges.get(2),
                                                  ranges.get(3)};
  const std::size_t n = std::min(k.pixels.size(), r.pixels.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Rgba* candidates[2] = {nullptr, nullptr};
    if (src) {
      if (i < src->pixels.size() && src->pixels[i][3] > 0.0f) {
        candidates[0] = &src->pixels[i];
      }
    } else {
      candidates[0] = &r.pixels[i];
    }
    if (k.pixels[i][3] > 0.0f) {
      candidates[1] = &k.pixels[i];
    }
    float w = 1.0f;
    for (int c = 0; c < 2 && w > 0.0f; ++c) {
      if (!candidates[c]) {
        continue;
      }
      const Rgba& p = *candidates[c];
      if (rgb) {
        const float cr = snap(clamp01(p[0]));
        const float cg = snap(clamp01(p[1]));
        const float cb = snap(clamp01(p[2]));
        w = w * pairs[0][c].weight(grey(cr, cg, cb)) * pairs[1][c].weight(cr) *
            pairs[2][c].weight(cg) * pairs[3][c].weight(cb);
      } else {
        const float v = snap(clamp01(p[0]));
        w = w * pairs[0][c].weight(v) * pairs[1][c].weight(v);
      }
      if (!(w > 0.0f)) {
        w = 0.0f;
      }
    }
    if (!(w < 1.0f)) {
      continue;
    }
    const Rgba& kp = k.pixels[i];
    Rgba& rp = r.pixels[i];
    const float a = kp[3] + w * (rp[3] - kp[3]);
    if (!(a > 0.0f)) {
      rp = {0.0f, 0.0f, 0.0f, 0.0f};
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      rp[c] = clamp01((kp[c] * kp[3] + w * (rp[c] * rp[3] - kp[c] * kp[3])) / a);
    }
    rp[3] = a;
  }
  if (src && !adj) {
    content::recycle_buffer(std::move(*src));
  }
}

}  // namespace ostrel::compose::blend_if
