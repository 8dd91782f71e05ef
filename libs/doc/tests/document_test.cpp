// The document record: construction with and without a background, copying that shares every
// tile, equality over every field (video frames included), alpha channels and metadata.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "doc/document.hpp"

using namespace ostrel::doc;
using ostrel::color::Color;
using ostrel::color::ColorMode;
using ostrel::color::PixelFormat;
using ostrel::color::SampleType;
using ostrel::raster::Surface;

namespace {

TEST(Document, NewAcceptsAnySize) {
  Document doc("", 0, 0, ColorMode::Lab, SampleType::F32);
  EXPECT_EQ(doc.resolution, 72.0f);
  EXPECT_TRUE(doc.layers.empty());
  EXPECT_EQ(doc.global_light.angle, 120.0f);
  EXPECT_TRUE(doc.measurement.scale.is_default());
  EXPECT_TRUE(doc.file_encoding.is_empty());
  EXPECT_TRUE(doc.bounds().is_empty());

  auto empty =
      Document::with_background("e", 0, 0, ColorMode::Rgb, SampleType::U8, Color::rgb(1, 1, 1));
  ASSERT_EQ(empty.layers.size(), 1u);
  EXPECT_EQ(empty.layers[0].surface()->tile_count(), 0u);
}

TEST(Document, BackgroundLayer) {
  struct Case {
    ColorMode mode;
    ColorMode storage;
    std::vector<float> pixel;
  };
  const float grey = (0.299f * 0.2f + 0.587f * 0.4f) + 0.114f * 0.6f;
  const Case cases[] = {
      {ColorMode::Rgb, ColorMode::Rgb, {0.2f, 0.4f, 0.6f, 0.5f}},
      {ColorMode::Indexed, ColorMode::Rgb, {0.2f, 0.4f, 0.6f, 0.5f}},
      {ColorMode::Multichannel, ColorMode::Rgb, {0.2f, 0.4f, 0.6f, 0.5f}},
      {ColorMode::Bitmap, ColorMode::Grayscale, {grey, 0.5f}},
      {ColorMode::Duotone, ColorMode::Grayscale, {grey, 0.5f}},
  };
  for (const Case& c : cases) {
    auto doc = Document::with_background("d", 300, 2, c.mode, SampleType::F32,
                                         Color::rgba(0.2f, 0.4f, 0.6f, 0.5f));
    ASSERT_EQ(doc.layers.size(), 1u);
    const Layer& bg = doc.layers[0];
    EXPECT_EQ(bg.name, "Background");
    EXPECT_TRUE(bg.locks.transparency && bg.locks.position);
    EXPECT_FALSE(bg.locks.pixels || bg.locks.artboard || bg.locks.all);
    EXPECT_TRUE(doc.is_background(bg.id));
    EXPECT_EQ(bg.surface()->format(), (PixelFormat{c.storage, SampleType::F32, true}));
    for (auto [x, y] : {std::pair{0, 0}, std::pair{299, 1}}) {
      auto px = bg.surface()->pixel(x, y);
      ASSERT_EQ(px.size(), c.pixel.size());
      for (std::size_t i = 0; i < px.size(); ++i) {
        EXPECT_NEAR(px[i], c.pixel[i], 1e-6f) << static_cast<int>(c.mode) << " " << i;
      }
    }
    EXPECT_EQ(bg.surface()->pixel(300, 0), (std::vector<float>(c.pixel.size(), 0.0f)));
  }
}

TEST(Document, Equality) {
  Document a("a", 10, 10, ColorMode::Rgb, SampleType::U8);
  Document b("a", 10, 10, ColorMode::Rgb, SampleType::U8);
  EXPECT_NE(a, b);  // different ids
  Document copy = a;
  EXPECT_EQ(copy, a);
  copy.quick_mask_unselected = true;
  EXPECT_NE(copy, a);

  Document nan = a;
  nan.resolution = std::nanf("");
  Document nan_copy = nan;
  EXPECT_FALSE(nan == nan);
  EXPECT_NE(nan_copy, nan);

  Document ignoring = a;
  ignoring.selection = Surface(PixelFormat{ColorMode::Grayscale, SampleType::U8, false});
  EXPECT_NE(ignoring, a);
  ignoring.selection = a.selection;
  EXPECT_EQ(ignoring, a);

  Document with_path = a;
  with_path.paths.push_back({"Path 1", {}, std::nullopt});
  EXPECT_NE(with_path, a);
  Document renamed = with_path;
  renamed.paths[0].name = "Path 2";
  EXPECT_NE(renamed, with_path);
}

TEST(Document, SnapshotsShareEveryTile) {
  auto doc = Document::with_background("s", 1024, 1024, ColorMode::Rgb, SampleType::U8,
                                       Color::rgb(0, 0, 1));
  doc.icc_profile = SharedBytes({1, 2, 3});
  doc.paths.push_back({"Outline", {}, SharedBytes({4, 5})});
  DocumentRef snapshot = std::make_shared<const Document>(doc);
  Document edit = *snapshot;
  EXPECT_TRUE(edit.paths[0].psd_raw->same_buffer(*snapshot->paths[0].psd_raw));
  const auto* before = snapshot->layers[0].surface()->tile({3, 3});
  const auto* after = edit.layers[0].surface()->tile({3, 3});
  ASSERT_TRUE(before && after);
  EXPECT_TRUE(same_tile(*before, *after));
  EXPECT_TRUE(edit.icc_profile->same_buffer(*snapshot->icc_profile));

  const float red[] = {1.0f, 0.0f, 0.0f, 1.0f};
  ASSERT_TRUE(edit.layers[0].surface_mut()->fill_rect({0, 0, 1, 1}, red).has_value());
  EXPECT_NE(edit, *snapshot);
  EXPECT_EQ(snapshot->layers[0].surface()->pixel(0, 0),
            (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
}

// Two video layers whose frames differ only in their pixels are different documents: a painted
// frame must count as a change.
TEST(Document, VideoFramesTakePartInEquality) {
  Document doc("v", 4, 4, ColorMode::Rgb, SampleType::U8);
  Layer layer = Layer::raster("video", doc.pixel_format());
  layer.video = video::VideoData({Surface(doc.pixel_format())}, 24.0f);
  doc.layers.push_back(std::move(layer));
  Document painted = doc;
  const float white[] = {1.0f, 1.0f, 1.0f, 1.0f};
  ASSERT_TRUE(painted.layers[0].video->frames[0].fill_rect({0, 0, 2, 2}, white).has_value());
  EXPECT_TRUE(painted.layers[0].video->same_meta(*doc.layers[0].video));
  EXPECT_NE(painted.layers[0].video, doc.layers[0].video);
  EXPECT_NE(painted, doc);

  video::VideoData fresh({}, 25.0f);
  EXPECT_EQ(fresh.source, video::VideoSource(video::Blank{}));
  EXPECT_TRUE(fresh.show_altered);
  EXPECT_FALSE(fresh.original_frames.has_value());
  video::VideoData nan({}, std::nanf(""));
  EXPECT_FALSE(nan.same_meta(nan));
}

TEST(AlphaChannel, DefaultsEqualityAndCoverage) {
  Surface s(PixelFormat{ColorMode::Grayscale, SampleType::U8, false});
  AlphaChannel a("Alpha 1", s);
  EXPECT_EQ(a.opacity, 0.5f);
  EXPECT_EQ(a.color, Color::rgb(1, 0, 0));
  EXPECT_EQ(a.indicates, ColorIndicates::MaskedAreas);
  EXPECT_EQ(a, AlphaChannel("Alpha 1", s));

  AlphaChannel nan = a;
  nan.opacity = std::nanf("");
  EXPECT_FALSE(nan == nan);

  AlphaChannel spot = a;
  spot.spot = SpotInk{a.color, 0.5f};
  EXPECT_NE(spot, a);

  EXPECT_EQ(a.overlay_coverage(0.25f), 0.75f);
  AlphaChannel selected = a;
  selected.indicates = ColorIndicates::SelectedAreas;
  EXPECT_EQ(selected.overlay_coverage(0.25f), 0.25f);
  EXPECT_EQ(spot.overlay_coverage(0.25f), 0.25f);
}

TEST(Metadata, BuffersCompareByBytes) {
  Metadata a;
  a.exif = SharedBytes({1, 2, 3});
  a.psd_resources.push_back({1036, "thumb", SharedBytes({9})});
  Metadata b;
  b.exif = SharedBytes({1, 2, 3});
  b.psd_resources.push_back({1036, "thumb", SharedBytes({9})});
  EXPECT_EQ(a, b);
  b.psd_resources[0].data = SharedBytes({8});
  EXPECT_NE(a, b);
}

}  // namespace
