// File encoding options and channel colour indication: presence, JSON forms and refusals.
#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "doc/file_encoding.hpp"

namespace json = ostrel::base::json;
using ostrel::doc::ColorIndicates;
using ostrel::doc::FileEncoding;

namespace {

TEST(FileEncoding, WritesOnlyWhatIsSet) {
  FileEncoding none;
  EXPECT_TRUE(none.is_empty());
  EXPECT_EQ(json::to_text(none).value(), "{}");
  EXPECT_EQ(json::from_text<FileEncoding>("{}").value(), none);

  FileEncoding lossless;
  lossless.webp_lossless = false;
  EXPECT_FALSE(lossless.is_empty());
  EXPECT_NE(lossless, none);
  EXPECT_EQ(json::to_text(lossless).value(), R"({"webpLossless":false})");

  FileEncoding all{90, true, 75, 1};
  auto text = json::to_text(all).value();
  EXPECT_EQ(text, R"({"jpegQuality":90,"webpLossless":true,"webpQuality":75,"pngStereo":1})");
  EXPECT_EQ(json::from_text<FileEncoding>(text).value(), all);
  EXPECT_EQ(json::from_text<FileEncoding>(R"({"jpegQuality":null,"x":1})").value(), none);
}

TEST(FileEncoding, Refusals) {
  EXPECT_EQ(json::from_text<FileEncoding>(R"({"jpegQuality":300})").error().message,
            "invalid value: integer `300`, expected u8");
  EXPECT_EQ(json::from_text<FileEncoding>("7").error().message,
            "invalid type: integer `7`, expected struct FileEncoding");
}

TEST(ColorIndicates, Spellings) {
  EXPECT_EQ(json::to_text(ColorIndicates::SelectedAreas).value(), "\"selectedAreas\"");
  EXPECT_EQ(json::from_text<ColorIndicates>("\"maskedAreas\"").value(),
            ColorIndicates::MaskedAreas);
  EXPECT_EQ(json::from_text<ColorIndicates>("\"selectedareas\"").error().message,
            "unknown variant `selectedareas`, expected `maskedAreas` or `selectedAreas`");
}

}  // namespace
