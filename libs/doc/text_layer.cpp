// Normalised style runs and the summary of a text layer.
#include "doc/text_layer.hpp"

#include <limits>
#include <utility>

namespace ostrel::doc {
namespace {

// The empty paragraph after a final line break gets a run of its own when the stored runs say
// so: their last run is 0 or 1 bytes long and all the others add up to exactly the text.
bool keeps_trailing_paragraph(const std::string& text, const std::vector<ParagraphRun>& stored) {
  if (text.empty() || (text.back() != '\n' && text.back() != '\r') || stored.empty()) {
    return false;
  }
  if (stored.back().len > 1) {
    return false;
  }
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i + 1 < stored.size(); ++i) {
    if (stored[i].len > std::numeric_limits<std::uint64_t>::max() - sum) {
      return false;
    }
    sum += stored[i].len;
  }
  return sum == text.size();
}

// The default character style in the summary's family, size and colour.
text::CharStyle summary_style(const TextLayer& layer) {
  text::CharStyle style;
  style.font_family = layer.font_family;
  style.size_pt = layer.size_pt;
  style.color = layer.color;
  return style;
}

}  // namespace

std::vector<TextRun> TextLayer::char_runs() const {
  return normalized_copy(text, runs, summary_style(*this));
}

std::vector<ParagraphRun> TextLayer::paragraph_runs() const {
  std::optional<text::ParagraphStyle> trailing;
  if (keeps_trailing_paragraph(text, paragraphs)) {
    trailing = paragraphs.back().style;
  }
  auto out = normalized_copy(text, paragraphs, text::ParagraphStyle{});
  if (trailing) {
    out.push_back({0, std::move(*trailing)});
  }
  return out;
}

void TextLayer::sync_summary() {
  if (runs.empty()) {
    return;
  }
  const auto& first = runs.front().style;
  font_family = first.font_family;
  size_pt = first.size_pt;
  color = first.color;
}

}  // namespace ostrel::doc
