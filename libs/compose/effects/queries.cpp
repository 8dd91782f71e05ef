// Effect queries over a layer's effect list.
#include "compose/effects/queries.hpp"

#include <algorithm>
#include <cmath>

#include "compose/effects/bevel.hpp"
#include "compose/effects/blur.hpp"
#include "compose/effects/distance.hpp"
#include "compose/effects/luts.hpp"

namespace ostrel::compose::effects {
namespace {

namespace de = doc::effects;
using de::EffectKind;

float reach(const de::Effect& e) {
  switch (de::kind(e)) {
    case EffectKind::DropShadow:
    case EffectKind::InnerShadow: {
      const auto* shadow = de::get_if<EffectKind::DropShadow>(e);
      if (shadow == nullptr) {
        shadow = de::get_if<EffectKind::InnerShadow>(e);
      }
      return shadow->distance + shadow->size;
    }
    case EffectKind::OuterGlow: {
      const auto* g = de::get_if<EffectKind::OuterGlow>(e);
      float r = g->size;
      if (g->technique == de::GlowTechnique::Softer) {
        r += blur::softer_glow_tail_width(g->size);
      }
      return r;
    }
    case EffectKind::InnerGlow:
      return de::get_if<EffectKind::InnerGlow>(e)->size;
    case EffectKind::Stroke:
      return de::get_if<EffectKind::Stroke>(e)->size;
    case EffectKind::Satin: {
      const auto* s = de::get_if<EffectKind::Satin>(e);
      return bevel::satin_distance(*s) + s->size;
    }
    case EffectKind::BevelEmboss: {
      const auto* b = de::get_if<EffectKind::BevelEmboss>(e);
      return b->size + b->soften;
    }
    default:
      return 0.0f;
  }
}

bool gradient_or_pattern(const de::FxPaint& paint, bool pattern_too) {
  return std::holds_alternative<de::Gradient>(paint) ||
         (pattern_too && std::holds_alternative<de::PatternPaint>(paint));
}

std::size_t count_of(EffectKind k) {
  switch (k) {
    case EffectKind::DropShadow:
    case EffectKind::InnerShadow:
    case EffectKind::OuterGlow:
    case EffectKind::InnerGlow:
    case EffectKind::Satin:
      return 1;
    case EffectKind::BevelEmboss:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

bool has_effects(const doc::Effects& effects) {
  return effects.enabled && std::any_of(effects.items.begin(), effects.items.end(),
                                        [](const de::Effect& e) { return de::enabled(e); });
}

std::int32_t margin(const doc::Effects& effects) {
  float r = 0.0f;
  for (const auto& e : effects.items) {
    if (!de::enabled(e)) {
      continue;
    }
    float v = reach(e);
    if (std::isfinite(v)) {
      r = std::max(r, v);
    }
  }
  r = std::clamp(r, 0.0f, 512.0f);
  return static_cast<std::int32_t>(std::ceil(r)) + 2;
}

bool spans_frame(const doc::Effects& effects) {
  if (!has_effects(effects)) {
    return false;
  }
  bool anchored = effects.reference.has_value();
  for (const auto& e : effects.items) {
    if (!de::enabled(e)) {
      continue;
    }
    switch (de::kind(e)) {
      case EffectKind::GradientOverlay:
        return true;
      case EffectKind::Stroke:
        if (gradient_or_pattern(de::get_if<EffectKind::Stroke>(e)->paint, !anchored)) {
          return true;
        }
        break;
      case EffectKind::PatternOverlay:
        if (!anchored && de::get_if<EffectKind::PatternOverlay>(e)->link) {
          return true;
        }
        break;
      case EffectKind::OuterGlow:
      case EffectKind::InnerGlow: {
        const auto* g = de::kind(e) == EffectKind::OuterGlow ? de::get_if<EffectKind::OuterGlow>(e)
                                                             : de::get_if<EffectKind::InnerGlow>(e);
        if (!anchored && std::holds_alternative<de::PatternPaint>(g->paint)) {
          return true;
        }
        break;
      }
      case EffectKind::BevelEmboss: {
        const auto* b = de::get_if<EffectKind::BevelEmboss>(e);
        if (!anchored && b->texture && b->texture->link) {
          return true;
        }
        break;
      }
      default:
        break;
    }
  }
  return false;
}

bool maps_are_local(const doc::Effects& effects) {
  for (const auto& e : effects.items) {
    if (!de::enabled(e)) {
      continue;
    }
    if (paint::dissolves(e)) {
      return false;
    }
    switch (de::kind(e)) {
      case EffectKind::DropShadow:
      case EffectKind::InnerShadow: {
        const auto& s = de::kind(e) == EffectKind::DropShadow
                            ? *de::get_if<EffectKind::DropShadow>(e)
                            : *de::get_if<EffectKind::InnerShadow>(e);
        if (s.noise > 0.0f) {
          return false;
        }
        break;
      }
      case EffectKind::OuterGlow:
      case EffectKind::InnerGlow: {
        const auto& g = de::kind(e) == EffectKind::OuterGlow
                            ? *de::get_if<EffectKind::OuterGlow>(e)
                            : *de::get_if<EffectKind::InnerGlow>(e);
        if (g.technique == de::GlowTechnique::Precise || g.noise > 0.0f) {
          return false;
        }
        break;
      }
      case EffectKind::Stroke:
        if (std::holds_alternative<de::Gradient>(de::get_if<EffectKind::Stroke>(e)->paint)) {
          return false;
        }
        break;
      case EffectKind::BevelEmboss:
        if (de::get_if<EffectKind::BevelEmboss>(e)->technique != de::BevelTechnique::Smooth) {
          return false;
        }
        break;
      default:
        break;
    }
  }
  return true;
}

namespace composite {

std::size_t map_count(const doc::Effects& effects, bool outline_planes) {
  std::size_t total = 1;
  bool stroke = false;
  bool fast = false;
  bool exact = false;
  for (const auto& e : effects.items) {
    if (!de::enabled(e)) {
      continue;
    }
    total += count_of(de::kind(e));
    if (const auto* s = de::get_if<EffectKind::Stroke>(e)) {
      stroke = true;
      float w = de::stroke_widths(s->position, s->size).outside;
      if (w > 0.0f) {
        (distance::stroke_outside_exact(w) ? exact : fast) = true;
      }
    }
  }
  if (stroke) {
    std::size_t outside = (fast ? 1 : 0) + (exact ? 1 : 0);
    total += 1 + outside + (outline_planes ? outside : 0);
  }
  return total;
}

}  // namespace composite

}  // namespace ostrel::compose::effects
