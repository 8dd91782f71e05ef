// The parameters of the outer and the inner glow (one record serves both; the effect kind that
// holds it says which) and of the stroke effect.
//
// Lengths are document pixels; spread, range, jitter and noise are fractions; nothing is clamped
// (the renderer limits `range` to 0.01..1 itself).
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/json/schema.hpp"
#include "doc/effects/common.hpp"
#include "doc/effects/contour.hpp"
#include "doc/effects/paint.hpp"

namespace ostrel::doc::effects {

enum class GlowTechnique : std::uint8_t {
  Softer,   // blurred fall-off; an outer glow gets a soft tail beyond `size`
  Precise,  // exact distance from the layer's edge
};

// Where an inner glow starts; an outer glow keeps the value without using it.
enum class GlowSource : std::uint8_t { Center, Edge };

struct Glow {
  FxCommon common;
  FxPaint paint;
  GlowTechnique technique = GlowTechnique::Softer;
  float spread = 0.0f;  // solid part of `size` (the choke of an inner glow)
  float size = 0.0f;    // reach from the edge
  Contour contour;
  bool anti_alias = false;
  float range = 0.0f;  // part of the extent the contour (and a gradient paint) spans
  float jitter = 0.0f;
  float noise = 0.0f;
  GlowSource source = GlowSource::Edge;

  friend bool operator==(const Glow&, const Glow&) = default;
};

// Where a stroke lies against the layer's edge.
enum class StrokePosition : std::uint8_t { Outside, Inside, Center };

struct StrokeFx {
  FxCommon common;
  float size = 0.0f;  // width
  StrokePosition position = StrokePosition::Outside;
  FxPaint paint;
  bool overprint = false;  // kept for PSD; false when the saved form leaves it out

  friend bool operator==(const StrokeFx&, const StrokeFx&) = default;
};

// Widths a stroke covers inside and outside the edge: Outside (0, size), Inside (size, 0),
// Center half of size each side. A side whose width is not above 0 draws nothing.
struct StrokeWidths {
  float inside = 0.0f;
  float outside = 0.0f;

  friend bool operator==(const StrokeWidths&, const StrokeWidths&) = default;
};
StrokeWidths stroke_widths(StrokePosition position, float size);

constexpr auto json_schema(std::type_identity<GlowTechnique>) {
  return base::json::enumeration<GlowTechnique>(
      "GlowTechnique", {{GlowTechnique::Softer, "Softer"}, {GlowTechnique::Precise, "Precise"}});
}

constexpr auto json_schema(std::type_identity<GlowSource>) {
  return base::json::enumeration<GlowSource>(
      "GlowSource", {{GlowSource::Center, "Center"}, {GlowSource::Edge, "Edge"}});
}

constexpr auto json_schema(std::type_identity<StrokePosition>) {
  return base::json::enumeration<StrokePosition>("StrokePosition",
                                                 {{StrokePosition::Outside, "Outside"},
                                                  {StrokePosition::Inside, "Inside"},
                                                  {StrokePosition::Center, "Center"}});
}

constexpr auto json_schema(std::type_identity<Glow>) {
  using base::json::field;
  return base::json::record<Glow>(
      "Glow", field("common", &Glow::common), field("paint", &Glow::paint),
      field("technique", &Glow::technique), field("spread", &Glow::spread),
      field("size", &Glow::size), field("contour", &Glow::contour),
      field("anti_alias", &Glow::anti_alias), field("range", &Glow::range),
      field("jitter", &Glow::jitter), field("noise", &Glow::noise), field("source", &Glow::source));
}

constexpr auto json_schema(std::type_identity<StrokeFx>) {
  using base::json::field;
  return base::json::record<StrokeFx>(
      "StrokeFx", field("common", &StrokeFx::common), field("size", &StrokeFx::size),
      field("position", &StrokeFx::position), field("paint", &StrokeFx::paint),
      field("overprint", &StrokeFx::overprint).or_default());
}

}  // namespace ostrel::doc::effects
