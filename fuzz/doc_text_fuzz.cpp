// Arbitrary input into the text model: text layers and named styles read from JSON, normalised
// runs over arbitrary bytes, attribute objects applied to both style kinds. Never a crash, a hang
// or an unbounded allocation; normalised runs always cover their text on character boundaries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/codec.hpp"
#include "base/json/writer.hpp"
#include "doc/style_runs.hpp"
#include "doc/text/attribute_objects.hpp"
#include "doc/text/text_styles.hpp"
#include "doc/text_layer.hpp"

namespace {

namespace json = ostrel::base::json;
using namespace ostrel::doc;

template <class Run>
void check_cover(std::string_view text, const std::vector<Run>& runs, bool trailing_allowed) {
  if (runs.empty()) {
    std::abort();
  }
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    bool last = i + 1 == runs.size();
    if (runs[i].len == 0 && !text.empty() && !(last && trailing_allowed && i > 0)) {
      std::abort();
    }
    at += runs[i].len;
    // Text read from JSON is valid UTF-8, so no boundary may fall on a continuation byte.
    if (at > text.size() || (at < text.size() && is_utf8_continuation(text[at]))) {
      std::abort();
    }
  }
  if (at != text.size()) {
    std::abort();
  }
}

void layer_from_json(std::string_view input) {
  auto layer = json::from_text<TextLayer>(input, {.max_bytes = 1 << 20, .max_depth = 64});
  if (!layer) {
    return;
  }
  check_cover(layer->text, layer->char_runs(), false);
  check_cover(layer->text, layer->paragraph_runs(), true);
  if (!json::to_text(*layer)) {
    std::abort();
  }
}

void styles_from_json(std::string_view input) {
  auto styles =
      json::from_text<text_styles::TextStyles>(input, {.max_bytes = 1 << 20, .max_depth = 64});
  if (!styles) {
    return;
  }
  for (const auto& def : styles->character) {
    (void)text_styles::validate<text::CharStyle>(def.attrs);
    auto style = styles->resolve_char(0, def.id, "Inter");
    (void)styles->char_overrides(style, std::nullopt, "Inter");
  }
  for (const auto& def : styles->paragraph) {
    (void)text_styles::validate<text::ParagraphStyle>(def.para_attrs);
    (void)styles->restyle_para(*styles, styles->resolve_para(def.id), 0);
  }
  auto written = json::to_text(*styles);
  if (written) {
    auto again = json::from_text<text_styles::TextStyles>(*written);
    if (again && !(*again == *styles)) {
      std::abort();
    }
  }
}

// The bytes after a header of run lengths are the text; invalid UTF-8 included.
void runs_over_bytes(std::string_view input) {
  std::size_t count = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 16;
  input.remove_prefix(input.empty() ? 0 : 1);
  std::vector<StyleRun<int>> runs;
  for (std::size_t i = 0; i < count && !input.empty(); ++i) {
    auto len = static_cast<unsigned char>(input[0]);
    runs.push_back({len == 255 ? UINT64_MAX : len, static_cast<int>(i)});
    input.remove_prefix(1);
  }
  auto out = normalize_runs(input, std::move(runs), -1);
  std::uint64_t at = 0;
  for (const auto& run : out) {
    if (run.len == 0 && !input.empty()) {
      std::abort();
    }
    at += run.len;
  }
  if (at != input.size()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      layer_from_json(input);
      break;
    case 1:
      styles_from_json(input);
      break;
    default:
      runs_over_bytes(input);
      break;
  }
  return 0;
}
