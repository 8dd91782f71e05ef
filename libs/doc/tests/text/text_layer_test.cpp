// Text layer record: normalised character and paragraph runs, the summary, and the saved form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/text_layer.hpp"
#include "format/finite.hpp"
#include "text_test_util.hpp"

namespace {

using namespace ostrel::doc;
using text::CharStyle;
using text::ParagraphStyle;
using text_test::read;
using text_test::read_error;
using text_test::write;

CharStyle char_style(const char* family) {
  CharStyle style;
  style.font_family = family;
  return style;
}

ParagraphStyle para_style(float indent) {
  ParagraphStyle style;
  style.first_line_indent_pt = indent;
  return style;
}

TextLayer layer_with_summary(std::string text) {
  TextLayer layer;
  layer.text = std::move(text);
  layer.font_family = "Inter";
  layer.size_pt = 30;
  layer.color = ostrel::color::Color::rgb(1, 0, 0);
  return layer;
}

TEST(TextLayerRuns, CharRunsFallBackToTheSummary) {
  CharStyle summary = char_style("Inter");
  summary.size_pt = 30;
  summary.color = ostrel::color::Color::rgb(1, 0, 0);
  const CharStyle a = char_style("A");
  const CharStyle b = char_style("B");

  auto empty = layer_with_summary("");
  EXPECT_EQ(empty.char_runs(), (std::vector<TextRun>{{0, summary}}));
  empty.runs = {{5, a}, {3, b}};
  EXPECT_EQ(empty.char_runs(), (std::vector<TextRun>{{0, a}}));

  auto five = layer_with_summary("abcde");
  EXPECT_EQ(five.char_runs(), (std::vector<TextRun>{{5, summary}}));
  five.runs = {{0, a}, {0, b}};
  EXPECT_EQ(five.char_runs(), (std::vector<TextRun>{{5, summary}}));
  five.runs = {{2, a}, {9, b}, {4, a}};
  EXPECT_EQ(five.char_runs(), (std::vector<TextRun>{{2, a}, {3, b}}));
  // The stored runs stay as they were.
  EXPECT_EQ(five.runs.size(), 3u);
  EXPECT_EQ(five.runs[1].len, 9u);
}

TEST(TextLayerRuns, TrailingEmptyParagraph) {
  const ParagraphStyle p = para_style(1);
  const ParagraphStyle q = para_style(2);
  const ParagraphStyle none{};
  struct Case {
    const char* text;
    std::vector<ParagraphRun> stored;
    std::vector<ParagraphRun> expected;
  };
  const Case cases[] = {
      {"ab\n", {{3, p}, {0, q}}, {{3, p}, {0, q}}},
      {"ab\n", {{3, p}, {1, q}}, {{3, p}, {0, q}}},
      {"ab\r", {{3, p}, {0, q}}, {{3, p}, {0, q}}},
      {"ab\n", {{3, p}}, {{3, p}}},
      {"ab\n", {{2, p}, {0, q}}, {{3, p}}},
      {"ab\n", {{3, p}, {2, q}}, {{3, p}}},
      {"ab", {{2, p}, {0, q}}, {{2, p}}},
      {"\n", {{0, q}}, {{1, none}}},
      {"\n", {}, {{1, none}}},
      {"", {}, {{0, none}}},
      {"ab\nc", {{3, p}, {1, q}}, {{3, p}, {1, q}}},
  };
  for (const auto& c : cases) {
    TextLayer layer;
    layer.text = c.text;
    layer.paragraphs = c.stored;
    EXPECT_EQ(layer.paragraph_runs(), c.expected) << c.text << " " << c.stored.size();
  }
  // Lengths whose sum overflows never match the text.
  TextLayer layer;
  layer.text = "a\n";
  layer.paragraphs = {{UINT64_MAX, p}, {3, p}, {0, q}};
  EXPECT_EQ(layer.paragraph_runs(), (std::vector<ParagraphRun>{{2, p}}));
}

TEST(TextLayerRuns, SyncSummaryCopiesTheFirstStoredRun) {
  auto layer = layer_with_summary("abc");
  layer.sync_summary();
  EXPECT_EQ(layer.font_family, "Inter");
  EXPECT_EQ(layer.size_pt, 30.0f);
  CharStyle first = char_style("Serif");
  first.size_pt = 9;
  first.color = ostrel::color::Color::gray(0.5f);
  layer.runs = {{0, first}, {3, char_style("Other")}};
  layer.sync_summary();
  EXPECT_EQ(layer.font_family, "Serif");
  EXPECT_EQ(layer.size_pt, 9.0f);
  EXPECT_EQ(layer.color, ostrel::color::Color::gray(0.5f));
}

TEST(TextLayerForm, DefaultsAndRequiredKeys) {
  const std::string minimal =
      R"({"text":"Hi","font_family":"","size_pt":12,"color":["Rgb",[0,0,0,0],1],)"
      R"("transform":{"m":[1,0,0,1,5,6]}})";
  auto layer = read<TextLayer>(minimal);
  EXPECT_EQ(layer.text, "Hi");
  EXPECT_TRUE(layer.runs.empty());
  EXPECT_TRUE(layer.paragraphs.empty());
  EXPECT_EQ(layer.shape, text::TextShape{});
  EXPECT_EQ(layer.orientation, text::Orientation::Horizontal);
  EXPECT_EQ(layer.antialias, text::AntiAlias::Smooth);
  EXPECT_FALSE(layer.warp.has_value());
  EXPECT_EQ(layer.transform, ostrel::geom::Affine::translate(5, 6));
  EXPECT_EQ(write(TextLayer{}).substr(0, 40), R"({"text":"","font_family":"","size_pt":12)");
  EXPECT_NE(write(TextLayer{})
                .find(R"("runs":[],"paragraphs":[],"shape":"Point","orientation":"Horizontal",)"
                      R"("antialias":"Smooth","warp":null})"),
            std::string::npos);
  EXPECT_EQ(read_error<TextLayer>(R"({"font_family":"","size_pt":12})"), "missing field `text`");
  EXPECT_EQ(read_error<TextLayer>(R"({"text":"","font_family":"","size_pt":12,"color":null})"),
            "invalid type: null, expected struct Color");
}

TEST(TextLayerForm, StoredRunsSaveAndLoadUnchanged) {
  auto layer = layer_with_summary("abc");
  layer.runs = {{0, char_style("A")}, {99, char_style("B")}};
  layer.paragraphs = {{7, para_style(3)}};
  layer.warp = text::TextWarp{"warpFlag", 20, 0, 0, false};
  layer.shape = text::BoxText{0, 0, 100, 50};
  layer.antialias = text::AntiAlias::Crisp;
  auto back = read<TextLayer>(write(layer));
  EXPECT_EQ(back.runs, layer.runs);
  EXPECT_EQ(back.paragraphs, layer.paragraphs);
  EXPECT_EQ(back.warp, layer.warp);
  EXPECT_EQ(back.shape, layer.shape);
  EXPECT_EQ(back.antialias, layer.antialias);
  EXPECT_EQ(write(back), write(layer));
}

TEST(TextLayerForm, RunReadingAndFiniteness) {
  EXPECT_EQ(read<TextRun>(R"([3,{"size_pt":9}])").style.size_pt, 9.0f);
  EXPECT_EQ(read<ParagraphRun>(R"({"style":{},"len":2,"x":0})").len, 2u);
  EXPECT_EQ(read_error<TextRun>("[3]"),
            "invalid length 1, expected struct TextRun with 2 elements");
  EXPECT_EQ(read_error<ParagraphRun>("[3,{},1]"),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(read_error<ParagraphRun>("[]"),
            "invalid length 0, expected struct ParagraphRun with 2 elements");
  EXPECT_EQ(read_error<TextRun>(R"({"len":3})"), "missing field `style`");
  EXPECT_EQ(read_error<TextRun>(R"({"len":-3,"style":{}})"),
            "invalid value: integer `-3`, expected u64");

  auto layer = layer_with_summary("abc");
  layer.paragraphs = {{1, {}}, {2, para_style(INFINITY)}};
  EXPECT_EQ(ostrel::format::finite::check(layer).error().text,
            "paragraphs[1].style.first_line_indent_pt");
  layer.runs = {{3, char_style("A")}};
  layer.runs[0].style.size_pt = NAN;
  EXPECT_EQ(ostrel::format::finite::check(layer).error().text, "runs[0].style.size_pt");
}

}  // namespace
