// What the text model needs of the text engine, and the model's part in deforming set text.
//
// Fonts, layout and rendering belong to the text engine; it implements `TextEngine`. The model
// decides from a layer's frame and warp how its laid-out text is deformed when drawn.
#pragma once

#include <array>
#include <optional>
#include <variant>

#include "doc/text/text_shape.hpp"
#include "doc/text_layer.hpp"
#include "geom/warp/style_warp.hpp"

namespace ostrel::doc::text {

class TextEngine {
 public:
  virtual ~TextEngine() = default;
  // The coverage to draw for a glyph-edge pixel of coverage 0..1 under an anti-aliasing method.
  virtual float shape_antialias_coverage(AntiAlias method, float coverage) const = 0;
  // Bounds (x0, y0, x1, y1) in text space of the layer's laid-out text; none without extent.
  virtual std::optional<std::array<double, 4>> layout_bounds(const TextLayer& layer) const = 0;
};

// Text drawn as laid out.
struct Undeformed {};
// Text placed along the layer's path by the engine.
struct AlongPath {};

using TextDeform = std::variant<Undeformed, AlongPath, geom::warp::StyleWarp>;

// Text on a path follows its path, and its warp stays unused; otherwise a warp deforms the
// laid-out text's bounds unless it deforms nothing (`style_warp`), and text without extent is
// drawn as laid out.
TextDeform layout_deform(const TextLayer& layer, const TextEngine& engine);

}  // namespace ostrel::doc::text
