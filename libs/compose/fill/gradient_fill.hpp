// Gradient fills rendered to pixels: ramps built from a fill's colour stops (RGB with four
// channels, CMYK with five), a rectangle of ramp samples along the fill's laid-out geometry in
// parallel rows with optional dithering onto a code-value grid, and the two on-canvas handles of
// the gradient tool with their inverse.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "color/color.hpp"
#include "compose/fill/ramp.hpp"
#include "doc/effects/gradient.hpp"
#include "doc/fill.hpp"
#include "geom/rect.hpp"
#include "raster/error.hpp"
#include "raster/surface.hpp"

namespace ostrel::compose::gradient_fill {

using doc::effects::GradientStyle;

// A fill gradient's geometry as laid out in its reference rectangle: the angle (degrees), the
// scale (1 = 100 %) and the centre's offset as fractions of the rectangle's size.
struct FillGeometry {
  GradientStyle style = GradientStyle::Linear;
  bool reverse = false;
  bool dither = false;
  float angle = 90;
  float scale = 1;
  float offset_x = 0;
  float offset_y = 0;
};

// The ramp of a fill's stops: colours as sRGB with the stop colour's alpha, or as inks (in the
// calling thread's CMYK space) with the alpha fifth.
Ramp<4> rgb_ramp(const color::GradientStops& stops, std::vector<OpacityStop> opacity_stops,
                 std::vector<float> midpoints);
Ramp<5> cmyk_ramp(const color::GradientStops& stops, std::vector<OpacityStop> opacity_stops,
                  std::vector<float> midpoints);

// The ramp sampled at every pixel centre of `target` for the geometry laid out in `frame`,
// row-major; without a ramp every pixel is zeros. With the dither flag the colour channels (not
// the alpha) are dithered and, given `levels`, put on that grid.
template <std::size_t N>
raster::Result<std::vector<std::array<float, N>>> render_ramp(const std::optional<Ramp<N>>& ramp,
                                                              const FillGeometry& geometry,
                                                              const geom::Rect& target,
                                                              const geom::Rect& frame,
                                                              std::optional<float> levels);

// CMYK fills as tiled surfaces of four inks and one alpha at `sample`: a solid colour converted
// to inks (in the calling thread's CMYK space) over `target`, or a five-channel ramp rendered over
// `target` (dithered when the geometry says so, never quantised). Tiles equal to the default
// pixel are dropped.
raster::Result<raster::Surface> render_cmyk_solid(const color::Color& colour,
                                                  const geom::Rect& target,
                                                  color::SampleType sample);
raster::Result<raster::Surface> render_cmyk_gradient(const Ramp<5>& ramp,
                                                     const FillGeometry& geometry,
                                                     const geom::Rect& target,
                                                     const geom::Rect& frame,
                                                     color::SampleType sample);

struct Handles {
  float start_x = 0, start_y = 0, end_x = 0, end_y = 0;
};
struct HandleParams {
  float angle = 0, scale = 1, offset_x = 0, offset_y = 0;
};

// The gradient tool's start and end handles of a geometry in `frame`.
Handles handles(GradientStyle style, const geom::Rect& frame, float angle, float scale,
                float offset_x, float offset_y);
// The geometry of dragged handles; a drag too short to have a direction keeps `current_angle`.
HandleParams from_handles(GradientStyle style, const Handles& h, const geom::Rect& frame,
                          float current_angle);

// Gradient fills of the document model. Each lays the fill's geometry out on whole pixels of
// `frame` first; a solid or pattern fill has no gradient and renders as zeros.

// The fill's geometry as the renderers sample it.
FillGeometry fill_geometry(const doc::FillGradient& gradient, const geom::Rect& frame);

// `ramp` sampled over `target` along the fill's geometry in `frame`, dithered (onto `levels`
// when given) when the fill asks for it.
template <std::size_t N>
raster::Result<std::vector<std::array<float, N>>> render_ramp(const doc::Fill& fill,
                                                              const geom::Rect& target,
                                                              const geom::Rect& frame,
                                                              const std::optional<Ramp<N>>& ramp,
                                                              std::optional<float> levels);
// The fill's RGB ramp over `target`, never quantised (thumbnails and previews).
raster::Result<std::vector<std::array<float, 4>>> render(const doc::Fill& fill,
                                                         const geom::Rect& target,
                                                         const geom::Rect& frame);
// The same with the document depth's level count (255, 32768, or none for float documents).
raster::Result<std::vector<std::array<float, 4>>> render_quantized(const doc::Fill& fill,
                                                                   const geom::Rect& target,
                                                                   const geom::Rect& frame,
                                                                   std::optional<float> quantum);
// A solid or gradient fill as a CMYK surface over `target` (see above); none for a pattern fill.
raster::Result<std::optional<raster::Surface>> render_cmyk_fill(const doc::Fill& fill,
                                                                const geom::Rect& target,
                                                                const geom::Rect& frame,
                                                                color::SampleType sample);
// The gradient tool's handles of a gradient fill in `frame`; none for any other fill.
std::optional<Handles> fill_handles(const doc::Fill& fill, const geom::Rect& frame);

}  // namespace ostrel::compose::gradient_fill
