// Kind names, labels, switches and colour-mode conversion of layer effects.
#include "doc/effects/effect.hpp"

#include "doc/effects/paint.hpp"

namespace ostrel::doc::effects {
namespace {

constexpr std::array<std::string_view, EFFECT_KIND_COUNT> LABELS = {
    "Drop Shadow",   "Inner Shadow",     "Outer Glow",      "Inner Glow", "Stroke",
    "Color Overlay", "Gradient Overlay", "Pattern Overlay", "Satin",      "Bevel & Emboss"};

}  // namespace

std::string_view name(EffectKind kind) {
  auto index = static_cast<std::size_t>(kind);
  const auto& names = base::json::schema_of<Effect>.names;
  return index < names.size() ? names[index] : std::string_view{};
}

std::string_view label(EffectKind kind) {
  auto index = static_cast<std::size_t>(kind);
  return index < LABELS.size() ? LABELS[index] : std::string_view{};
}

bool enabled(const Effect& effect) {
  return std::visit(
      [](const auto& content) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(content)>, Bevel>) {
          return content.enabled;
        } else {
          return content.common.enabled;
        }
      },
      effect);
}

void set_enabled(Effect& effect, bool on) {
  std::visit(
      [on](auto& content) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(content)>, Bevel>) {
          content.enabled = on;
        } else {
          content.common.enabled = on;
        }
      },
      effect);
}

Effect in_mode(Effect effect, color::ColorMode mode) {
  std::visit(
      [mode](auto& content) {
        using C = std::remove_cvref_t<decltype(content)>;
        if constexpr (std::is_same_v<C, Shadow> || std::is_same_v<C, Satin> ||
                      std::is_same_v<C, ColorOverlay>) {
          content.color = content.color.in_mode(mode);
        } else if constexpr (std::is_same_v<C, Glow> || std::is_same_v<C, StrokeFx>) {
          paint_in_mode(content.paint, mode);
        } else if constexpr (std::is_same_v<C, GradientOverlay>) {
          stops_in_mode(content.gradient.stops, mode);
          if (content.interpolation) {
            stops_in_mode(content.interpolation->stops, mode);
          }
        } else if constexpr (std::is_same_v<C, Bevel>) {
          content.highlight_color = content.highlight_color.in_mode(mode);
          content.shadow_color = content.shadow_color.in_mode(mode);
        }
      },
      effect);
  return effect;
}

bool allows_several(EffectKind kind) {
  switch (kind) {
    case EffectKind::DropShadow:
    case EffectKind::InnerShadow:
    case EffectKind::Stroke:
    case EffectKind::ColorOverlay:
    case EffectKind::GradientOverlay:
      return true;
    default:
      return false;
  }
}

}  // namespace ostrel::doc::effects
