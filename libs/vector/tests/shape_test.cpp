// Shape rendering: fill coverage, the three stroke alignments of a square, dashes, fill rules,
// the stroke composited over the fill at its opacity, bounds, paints from a paint source, and
// tiles the shape does not reach.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "vector/shape.hpp"

namespace {

using namespace ostrel;
using color::ColorMode;
using color::PixelFormat;
using color::SampleType;
using doc::vector::FillRule;
using doc::vector::Path;
using doc::vector::ShapeLayer;
using doc::vector::ShapeStroke;
using doc::vector::StrokeAlign;
using doc::vector::Subpath;
using geom::Rect;
using vector::CompiledShape;
using vector::render_shape;
using vector::Rgba;

const PixelFormat F32{ColorMode::Rgb, SampleType::F32, true};

Subpath rect_path(double x0, double y0, double x1, double y1) {
  const std::array<std::array<double, 2>, 4> pts{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
  return Subpath::polygon(pts);
}

ShapeStroke stroke_of(float width, StrokeAlign align,
                      color::Color colour = color::Color::rgb(0, 0, 1)) {
  ShapeStroke s;
  s.width = width;
  s.align = align;
  s.paint = doc::Fill{colour};
  return s;
}

// Alpha along row y from x0 to x1 (exclusive).
std::vector<float> alpha_row(const raster::Surface& s, int y, int x0, int x1) {
  std::vector<float> out;
  for (int x = x0; x < x1; ++x) {
    out.push_back(s.rgba(x, y)[3]);
  }
  return out;
}

TEST(Shape, FillCoverageOfARectangle) {
  ShapeLayer shape;
  shape.path = Path{{rect_path(10.5, 10, 20.5, 20)}};
  shape.fill = doc::Fill{color::Color::rgb(1, 0, 0)};
  raster::Surface s = render_shape(shape, F32, Rect{0, 0, 32, 32});
  EXPECT_EQ(alpha_row(s, 15, 9, 22),
            (std::vector<float>{0, 0.5f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.5f, 0}));
  EXPECT_EQ(alpha_row(s, 9, 9, 12), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(s.rgba(10, 15), (std::array<float, 4>{1, 0, 0, 0.5f}));
  // Eight-bit output rounds the half-covered edge to 128.
  raster::Surface u8 = render_shape(shape, F32.with_sample(SampleType::U8), Rect{0, 0, 32, 32});
  EXPECT_EQ(u8.format().sample, SampleType::U8);
  EXPECT_FLOAT_EQ(u8.rgba(10, 15)[3], 128.0f / 255.0f);
}

TEST(Shape, StrokeAlignmentsOfASquare) {
  // A 10 x 10 square from 10 to 20 stroked 2 pixels wide, read across row 15.
  struct Case {
    StrokeAlign align;
    std::vector<float> left;   // x 7..12
    std::vector<float> right;  // x 17..22
  };
  const std::vector<Case> cases{
      {StrokeAlign::Center, {0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 0, 0}},
      {StrokeAlign::Inside, {0, 0, 0, 1, 1, 0}, {0, 1, 1, 0, 0, 0}},
      {StrokeAlign::Outside, {0, 1, 1, 0, 0, 0}, {0, 0, 0, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    ShapeLayer shape;
    shape.path = Path{{rect_path(10, 10, 20, 20)}};
    shape.stroke = stroke_of(2, c.align);
    raster::Surface s = render_shape(shape, F32, Rect{0, 0, 32, 32});
    EXPECT_EQ(alpha_row(s, 15, 7, 13), c.left) << static_cast<int>(c.align);
    EXPECT_EQ(alpha_row(s, 15, 17, 23), c.right) << static_cast<int>(c.align);
    // Inside and outside strokes cover as much area as they are wide along the outline.
    float total = 0;
    for (int y = 0; y < 32; ++y) {
      for (float a : alpha_row(s, y, 0, 32)) {
        total += a;
      }
    }
    const float expected = c.align == StrokeAlign::Inside   ? 100 - 36
                           : c.align == StrokeAlign::Center ? 144 - 64
                                                            : 196 - 100;
    EXPECT_FLOAT_EQ(total, expected) << static_cast<int>(c.align);
  }
}

TEST(Shape, StrokeOverFillAtItsOpacity) {
  ShapeLayer shape;
  shape.path = Path{{rect_path(10, 10, 20, 20)}};
  shape.fill = doc::Fill{color::Color::rgb(1, 0, 0)};
  shape.stroke = stroke_of(2, StrokeAlign::Center);
  shape.stroke->opacity = 0.5f;
  raster::Surface s = render_shape(shape, F32, Rect{0, 0, 32, 32});
  // Over the fill: half blue over opaque red; outside the fill: half-transparent blue.
  EXPECT_EQ(s.rgba(10, 15), (std::array<float, 4>{0.5f, 0, 0.5f, 1}));
  EXPECT_EQ(s.rgba(9, 15), (std::array<float, 4>{0, 0, 1, 0.5f}));
  EXPECT_EQ(s.rgba(15, 15), (std::array<float, 4>{1, 0, 0, 1}));
  EXPECT_EQ(s.rgba(8, 15), (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(Shape, DashesInMultiplesOfTheWidth) {
  // An open line along y = 5, 2 wide: dashes of 2 and 1 widths are 4 pixels on and 2 off.
  doc::vector::Subpath line;
  line.knots = {doc::vector::Knot::corner(0, 5), doc::vector::Knot::corner(20, 5)};
  ShapeLayer shape;
  shape.path = Path{{line}};
  shape.stroke = stroke_of(2, StrokeAlign::Center);
  shape.stroke->dashes = {2, 1};
  raster::Surface s = render_shape(shape, F32, Rect{0, 0, 24, 12});
  EXPECT_EQ(alpha_row(s, 4, 0, 21),
            (std::vector<float>{1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0}));
  EXPECT_EQ(alpha_row(s, 6, 0, 4), (std::vector<float>{0, 0, 0, 0}));
  // An offset of one width starts two pixels into the first dash.
  shape.stroke->dash_offset = 1;
  s = render_shape(shape, F32, Rect{0, 0, 24, 12});
  EXPECT_EQ(alpha_row(s, 5, 0, 11), (std::vector<float>{1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1}));
}

TEST(Shape, FillRules) {
  // Two nested squares of one component drawn the same way round: non-zero fills the middle,
  // even-odd leaves a hole.
  for (auto [rule, middle] : {std::pair{FillRule::NonZero, 1.0f}, {FillRule::EvenOdd, 0.0f}}) {
    Subpath inner = rect_path(5, 5, 15, 15);
    inner.op = doc::vector::PathOp::Join;
    ShapeLayer shape;
    shape.path = Path{{rect_path(0, 0, 20, 20), inner}, rule};
    shape.fill = doc::Fill{color::Color::rgb(0, 1, 0)};
    raster::Surface s = render_shape(shape, F32, Rect{0, 0, 20, 20});
    EXPECT_EQ(s.rgba(10, 10)[3], middle);
    EXPECT_EQ(s.rgba(2, 10)[3], 1.0f);
  }
}

TEST(Shape, Bounds) {
  ShapeLayer shape;
  shape.path = Path{{rect_path(10.5, 10, 20.5, 20)}};
  EXPECT_FALSE(CompiledShape(shape, Rect{0, 0, 64, 64}, 0.01).bounds());
  shape.fill = doc::Fill{color::Color::rgb(1, 0, 0)};
  // Every pixel an edge point lies in or borders on the right and below.
  EXPECT_EQ(CompiledShape(shape, Rect{0, 0, 64, 64}, 0.01).bounds(), (Rect{10, 10, 22, 21}));
  shape.stroke = stroke_of(2, StrokeAlign::Center);
  EXPECT_EQ(CompiledShape(shape, Rect{0, 0, 64, 64}, 0.01).bounds(), (Rect{9, 9, 23, 22}));
  shape.stroke->opacity = 0;
  EXPECT_EQ(CompiledShape(shape, Rect{0, 0, 64, 64}, 0.01).bounds(), (Rect{10, 10, 22, 21}));
  // An inverted fill covers the rectangle it was compiled for.
  shape.path.inverted = true;
  EXPECT_EQ(CompiledShape(shape, Rect{0, 0, 64, 64}, 0.01).bounds(), (Rect{0, 0, 64, 64}));
}

TEST(Shape, PaintsFromThePaintSource) {
  ShapeLayer shape;
  shape.path = Path{{rect_path(2, 2, 6, 6)}};
  shape.fill = doc::Fill::gradient({}, doc::effects::GradientStyle::Linear, false, 0, 1);
  // Without a source the gradient paints nothing.
  EXPECT_EQ(render_shape(shape, F32, Rect{0, 0, 8, 8}).tile_count(), 0u);
  Rect seen_frame;
  vector::PaintSource source = [&](const doc::Fill&, const Rect& frame, const Rect& rect,
                                   std::span<Rgba> out) {
    seen_frame = frame;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const int x = rect.x0 + static_cast<int>(i % rect.width());
      out[i] = {static_cast<float>(x) / 8.0f, 1, 0, 0.5f};
    }
    return true;
  };
  raster::Surface s = render_shape(shape, F32, Rect{0, 0, 8, 8}, source);
  EXPECT_EQ(seen_frame, (Rect{2, 2, 6, 6}));
  EXPECT_EQ(s.rgba(4, 4), (std::array<float, 4>{0.5f, 1, 0, 0.5f}));
}

TEST(Shape, TilesOutsideTheShapeStayAbsent) {
  ShapeLayer shape;
  shape.path = Path{{rect_path(300, 300, 310, 310)}};
  shape.fill = doc::Fill{color::Color::rgb(1, 1, 1)};
  raster::Surface s = render_shape(shape, F32, Rect{0, 0, 1024, 1024});
  ASSERT_EQ(s.tile_count(), 1u);
  EXPECT_EQ(s.tiles()[0].coord, (geom::TileCoord{1, 1}));
  EXPECT_EQ(s.content_bounds(), (Rect{300, 300, 310, 310}));
  // Another format is converted from the RGBA render.
  raster::Surface gray = render_shape(
      shape, PixelFormat{ColorMode::Grayscale, SampleType::U8, true}, Rect{0, 0, 512, 512});
  EXPECT_EQ(gray.format().mode, ColorMode::Grayscale);
  EXPECT_FLOAT_EQ(gray.pixel(305, 305)[1], 1.0f);
}

}  // namespace
