// The content of a type layer: its text, character and paragraph style runs over it, the frame,
// orientation, anti-aliasing and warp it is set with, the transform that places it, and the
// results of the last rendering (a pixel copy and the encoded PSD type block).
//
// Runs are stored as they were given and saved and loaded unchanged; every reader takes them
// through `char_runs` and `paragraph_runs`, which always cover the text exactly on character
// boundaries. Text positions and run lengths count bytes of the UTF-8 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/json/schema.hpp"
#include "color/color.hpp"
#include "doc/shared_bytes.hpp"
#include "doc/style_runs.hpp"
#include "doc/text/char_style.hpp"
#include "doc/text/paragraph_style.hpp"
#include "doc/text/text_shape.hpp"
#include "doc/text/text_warp.hpp"
#include "geom/affine.hpp"
#include "raster/surface.hpp"

namespace ostrel::doc {

using TextRun = StyleRun<text::CharStyle>;
using ParagraphRun = StyleRun<text::ParagraphStyle>;

struct TextLayer {
  std::string text;  // line breaks end paragraphs
  // Summary of the first stored character run, and the family, size and colour of the style
  // that covers text no stored run reaches.
  std::string font_family;
  float size_pt = 12.0f;
  color::Color color = color::Color::rgb(0.0f, 0.0f, 0.0f);
  geom::Affine transform;  // text space to document pixels
  // The text as last rendered, and the layer's PSD type block from the same rendering; both are
  // replaced whenever the layer is re-rendered. Copies share the tiles and the bytes.
  std::optional<raster::Surface> cache;
  std::optional<SharedBytes> psd_raw;
  std::vector<TextRun> runs;
  std::vector<ParagraphRun> paragraphs;
  text::TextShape shape;
  text::Orientation orientation = text::Orientation::Horizontal;
  text::AntiAlias antialias = text::AntiAlias::Smooth;
  std::optional<text::TextWarp> warp;

  // The character runs normalised over the text, in the summary's style where no run reaches.
  std::vector<TextRun> char_runs() const;
  // The paragraph runs normalised over the text; a text ending in a line break may get one more
  // empty run carrying the style of the empty paragraph after it.
  std::vector<ParagraphRun> paragraph_runs() const;
  // Copies the family, size and colour of the first stored character run into the summary.
  void sync_summary();

  // Every field, the rendered copy and the PSD bytes included.
  friend bool operator==(const TextLayer&, const TextLayer&) = default;
};

constexpr auto json_schema(std::type_identity<TextRun>) {
  using namespace base::json;
  return record<TextRun>("TextRun", field("len", &TextRun::len), field("style", &TextRun::style));
}

constexpr auto json_schema(std::type_identity<ParagraphRun>) {
  using namespace base::json;
  return record<ParagraphRun>("ParagraphRun", field("len", &ParagraphRun::len),
                              field("style", &ParagraphRun::style));
}

// The layer's value fields in saved order. The pixel copy and the PSD bytes are stored objects:
// the document store writes their names ("cache", "psd_raw") between "transform" and "runs".
constexpr auto json_schema(std::type_identity<TextLayer>) {
  using namespace base::json;
  using L = TextLayer;
  return record<L>(
      "TextLayer", field("text", &L::text), field("font_family", &L::font_family),
      field("size_pt", &L::size_pt), field("color", &L::color), field("transform", &L::transform),
      field("runs", &L::runs).or_default(), field("paragraphs", &L::paragraphs).or_default(),
      field("shape", &L::shape).or_default(), field("orientation", &L::orientation).or_default(),
      field("antialias", &L::antialias).or_default(), field("warp", &L::warp));
}

}  // namespace ostrel::doc
