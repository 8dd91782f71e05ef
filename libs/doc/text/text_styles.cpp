// Look-ups, ids and names, resolution, overrides and re-basing of named text styles.
#include "doc/text/text_styles.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

namespace ostrel::doc::text_styles {
namespace {

template <class Def>
Def* find_by_id(std::vector<Def>& list, StyleId id) {
  auto it = std::find_if(list.begin(), list.end(), [id](const Def& d) { return d.id == id; });
  return it == list.end() ? nullptr : &*it;
}

template <class Def>
const Def* find_by_id(const std::vector<Def>& list, StyleId id) {
  auto it = std::find_if(list.begin(), list.end(), [id](const Def& d) { return d.id == id; });
  return it == list.end() ? nullptr : &*it;
}

template <class Def>
std::optional<StyleId> next_id(const std::vector<Def>& list) {
  if (list.empty()) {
    return 1;
  }
  StyleId largest = 0;
  for (const auto& def : list) {
    largest = std::max(largest, def.id);
  }
  if (largest == std::numeric_limits<StyleId>::max()) {
    return std::nullopt;
  }
  return largest + 1;
}

// Lays `attrs` over `style`; an object that does not apply leaves the style as it was.
template <class Style>
void lay_over(Style& style, const AttrObject& attrs) {
  if (auto applied = apply_attrs(style, attrs)) {
    style = std::move(*applied);
  }
}

}  // namespace

bool operator==(const CharacterStyleDef& a, const CharacterStyleDef& b) {
  return a.id == b.id && a.name == b.name && base::json::same_object(a.attrs, b.attrs);
}

bool operator==(const ParagraphStyleDef& a, const ParagraphStyleDef& b) {
  return a.id == b.id && a.name == b.name && base::json::same_object(a.para_attrs, b.para_attrs) &&
         base::json::same_object(a.char_attrs, b.char_attrs);
}

bool operator==(const TextStyles& a, const TextStyles& b) {
  if (a.psd_raw.has_value() != b.psd_raw.has_value()) {
    return false;
  }
  if (a.psd_raw && !base::json::same_value(*a.psd_raw, *b.psd_raw)) {
    return false;
  }
  return a.character == b.character && a.paragraph == b.paragraph && a.basic == b.basic;
}

CharacterStyleDef* TextStyles::char_style_mut(StyleId id) { return find_by_id(character, id); }

const ParagraphStyleDef* TextStyles::para_style(StyleId id) const {
  return id == 0 ? &basic : find_by_id(paragraph, id);
}

ParagraphStyleDef* TextStyles::para_style_mut(StyleId id) {
  return id == 0 ? &basic : find_by_id(paragraph, id);
}

std::optional<StyleId> TextStyles::next_char_id() const { return next_id(character); }
std::optional<StyleId> TextStyles::next_para_id() const { return next_id(paragraph); }

std::string TextStyles::unique_name(bool paragraph_styles, std::string_view base) const {
  std::unordered_set<std::string_view> taken;
  if (paragraph_styles) {
    for (const auto& def : paragraph) {
      taken.insert(def.name);
    }
  } else {
    for (const auto& def : character) {
      taken.insert(def.name);
    }
  }
  // Among n + 1 candidates at least one is free, so the loop ends.
  for (std::uint64_t n = 1;; ++n) {
    std::string candidate(base);
    candidate += ' ';
    candidate += std::to_string(n);
    if (!taken.contains(candidate)) {
      return candidate;
    }
  }
}

text::CharStyle TextStyles::resolve_char(std::optional<StyleId> paragraph_id,
                                         std::optional<StyleId> char_id,
                                         std::string_view font_family) const {
  text::CharStyle style;
  style.font_family = font_family;
  lay_over(style, basic.char_attrs);
  if (paragraph_id && *paragraph_id != 0) {
    if (const auto* def = find_by_id(paragraph, *paragraph_id)) {
      lay_over(style, def->char_attrs);
    }
  }
  if (char_id) {
    if (const auto* def = find_by_id(character, *char_id)) {
      lay_over(style, def->attrs);
      style.style_sheet = *char_id;
    }
  }
  return style;
}

text::ParagraphStyle TextStyles::resolve_para(std::optional<StyleId> paragraph_id) const {
  text::ParagraphStyle style;
  lay_over(style, basic.para_attrs);
  if (paragraph_id && *paragraph_id != 0) {
    if (const auto* def = find_by_id(paragraph, *paragraph_id)) {
      lay_over(style, def->para_attrs);
      style.style_sheet = *paragraph_id;
    }
  }
  return style;
}

AttrObject TextStyles::char_overrides(const text::CharStyle& style,
                                      std::optional<StyleId> paragraph_id,
                                      std::string_view font_family) const {
  return diff_attrs(style, resolve_char(paragraph_id, style.style_sheet, font_family));
}

AttrObject TextStyles::para_overrides(const text::ParagraphStyle& style) const {
  return diff_attrs(style, resolve_para(style.style_sheet));
}

text::CharStyle TextStyles::restyle_char(const TextStyles& previous, const text::CharStyle& style,
                                         std::optional<StyleId> previous_paragraph_id,
                                         std::optional<StyleId> new_paragraph_id,
                                         std::optional<StyleId> new_char_id,
                                         std::string_view font_family) const {
  AttrObject overrides = previous.char_overrides(style, previous_paragraph_id, font_family);
  text::CharStyle rebased = resolve_char(new_paragraph_id, new_char_id, font_family);
  lay_over(rebased, overrides);
  return rebased;
}

text::ParagraphStyle TextStyles::restyle_para(const TextStyles& previous,
                                              const text::ParagraphStyle& style,
                                              std::optional<StyleId> new_paragraph_id) const {
  AttrObject overrides = previous.para_overrides(style);
  text::ParagraphStyle rebased = resolve_para(new_paragraph_id);
  lay_over(rebased, overrides);
  return rebased;
}

}  // namespace ostrel::doc::text_styles
