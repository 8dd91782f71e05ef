// Fill and shape records as the content of a layer: kind, cached raster, copies and equality.
#include <gtest/gtest.h>

#include "doc/layer.hpp"
#include "doc/vector/live_outline.hpp"

namespace {

using namespace ostrel::doc;
using ostrel::color::Color;
using ostrel::color::ColorMode;
using ostrel::color::PixelFormat;
using ostrel::color::SampleType;
using ostrel::raster::Surface;

const PixelFormat RGBA8{ColorMode::Rgb, SampleType::U8, true};

TEST(VectorLayerContent, FillAndShapeLayersCarryTheirRecords) {
  Layer fill("Color Fill 1", LayerContent{Fill{Color::rgb(1, 0, 0)}});
  EXPECT_EQ(fill.content.kind(), ContentKind::Fill);
  EXPECT_EQ(fill.content.kind_name(), "Fill");
  EXPECT_EQ(fill.content.article(), "a");
  EXPECT_EQ(fill.surface(), nullptr);

  vector::ShapeLayer content;
  content.live = vector::LiveShape{vector::LiveShape::Ellipse{{0, 0, 10, 10}}};
  content.path = vector::live_shape_path(*content.live);
  content.fill = Fill{Color::rgb(0, 0, 1)};
  Layer shape("Ellipse 1", LayerContent{content});
  EXPECT_EQ(shape.content.kind(), ContentKind::Shape);
  EXPECT_EQ(shape.content.kind_name(), "Shape");
  EXPECT_EQ(shape.surface(), nullptr);

  // The rendered copy is what the layer shows as its raster, never for editing.
  auto& held = std::get<vector::ShapeLayer>(shape.content.value);
  held.cache = Surface(RGBA8);
  const float blue[] = {0, 0, 1, 1};
  ASSERT_TRUE(held.cache->fill_rect({0, 0, 10, 10}, blue).has_value());
  ASSERT_NE(shape.surface(), nullptr);
  EXPECT_EQ(shape.surface()->pixel(5, 5), (std::vector<float>{0, 0, 1, 1}));
  EXPECT_EQ(shape.surface_mut(), nullptr);

  // A copy compares equal until one side's paint changes.
  Layer copy = shape;
  EXPECT_EQ(copy, shape);
  std::get<vector::ShapeLayer>(copy.content.value).fill = Fill{Color::rgb(0, 1, 0)};
  EXPECT_NE(copy, shape);
  Layer other_fill = fill;
  std::get<Fill>(other_fill.content.value) = Fill{Color::rgb(1, 0, 0.5f)};
  EXPECT_NE(other_fill, fill);
}

}  // namespace
