// A document's named text styles: named character styles, named paragraph styles and the basic
// paragraph style every paragraph starts from, with their resolution into effective styles and
// the carrying of local overrides across a change of named styles.
//
// A named style holds an attribute object (what it sets), not a whole style. Text refers to it
// only through `style_sheet` of its character or paragraph style. Effective styles are always
// built in four layers, each applied over the one before: default, basic paragraph style, named
// paragraph style, named character style. An attribute object that does not apply contributes
// nothing; the other layers still apply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/json/schema.hpp"
#include "base/json/value.hpp"
#include "base/json/value_codec.hpp"
#include "doc/text/attribute_objects.hpp"
#include "doc/text/char_style.hpp"
#include "doc/text/paragraph_style.hpp"

namespace ostrel::doc::text_styles {

using StyleId = std::uint32_t;

struct CharacterStyleDef {
  StyleId id = 0;
  std::string name;
  AttrObject attrs;  // character keys

  friend bool operator==(const CharacterStyleDef& a, const CharacterStyleDef& b);
};

struct ParagraphStyleDef {
  StyleId id = 0;
  std::string name;
  AttrObject para_attrs;  // paragraph keys
  AttrObject char_attrs;  // character keys, for all text of the style's paragraphs

  friend bool operator==(const ParagraphStyleDef& a, const ParagraphStyleDef& b);
};

// Display name of the basic paragraph style of a new document.
inline constexpr std::string_view BASIC_PARAGRAPH_NAME = "Basic Paragraph";

struct TextStyles {
  std::vector<CharacterStyleDef> character;
  std::vector<ParagraphStyleDef> paragraph;  // the named styles other than the basic one
  ParagraphStyleDef basic{0, std::string(BASIC_PARAGRAPH_NAME), {}, {}};  // addressed by id 0
  std::optional<base::json::Value> psd_raw;  // kept for the PSD mapping, never read here

  // Look-ups take the first entry with the id; ids are not checked for uniqueness.
  CharacterStyleDef* char_style_mut(StyleId id);
  // Id 0 is the basic style whatever its own `id` says.
  const ParagraphStyleDef* para_style(StyleId id) const;
  ParagraphStyleDef* para_style_mut(StyleId id);

  // One above the largest id in use (1 for an empty list); none when that is the largest u32.
  std::optional<StyleId> next_char_id() const;
  std::optional<StyleId> next_para_id() const;

  // The first of "base 1", "base 2", ... that no paragraph style (`paragraph` set) or character
  // style (clear) is named; the basic style's name is not compared.
  std::string unique_name(bool paragraph, std::string_view base) const;

  // The effective character style of a run under the given named styles; `font_family` is the
  // family used when no layer sets one. `style_sheet` is the character style's id when it exists.
  text::CharStyle resolve_char(std::optional<StyleId> paragraph_id, std::optional<StyleId> char_id,
                               std::string_view font_family) const;
  // The effective paragraph style; `style_sheet` is the id when it names a listed style (never
  // 0: the basic style is the absence of a link).
  text::ParagraphStyle resolve_para(std::optional<StyleId> paragraph_id) const;

  // How a style departs from what its own named styles give.
  AttrObject char_overrides(const text::CharStyle& style, std::optional<StyleId> paragraph_id,
                            std::string_view font_family) const;
  AttrObject para_overrides(const text::ParagraphStyle& style) const;

  // A style re-based from the named styles it was formed under (`previous`, the previous
  // paragraph style and its own link) onto this set and the new choice, keeping its overrides.
  text::CharStyle restyle_char(const TextStyles& previous, const text::CharStyle& style,
                               std::optional<StyleId> previous_paragraph_id,
                               std::optional<StyleId> new_paragraph_id,
                               std::optional<StyleId> new_char_id,
                               std::string_view font_family) const;
  text::ParagraphStyle restyle_para(const TextStyles& previous, const text::ParagraphStyle& style,
                                    std::optional<StyleId> new_paragraph_id) const;

  // Attribute objects and raw data compare as JSON values (1 and 1.0 differ).
  friend bool operator==(const TextStyles& a, const TextStyles& b);
};

constexpr auto json_schema(std::type_identity<CharacterStyleDef>) {
  using namespace base::json;
  using D = CharacterStyleDef;
  return record<D>("CharacterStyleDef", field("id", &D::id).or_default(),
                   field("name", &D::name).or_default(), field("attrs", &D::attrs).or_default());
}

constexpr auto json_schema(std::type_identity<ParagraphStyleDef>) {
  using namespace base::json;
  using D = ParagraphStyleDef;
  return record<D>("ParagraphStyleDef", field("id", &D::id).or_default(),
                   field("name", &D::name).or_default(),
                   field("para_attrs", &D::para_attrs).or_default(),
                   field("char_attrs", &D::char_attrs).or_default());
}

constexpr auto json_schema(std::type_identity<TextStyles>) {
  using namespace base::json;
  using S = TextStyles;
  return record<S>("TextStyles", field("character", &S::character).or_default(),
                   field("paragraph", &S::paragraph).or_default(),
                   field("basic", &S::basic).or_default(), field("psd_raw", &S::psd_raw));
}

}  // namespace ostrel::doc::text_styles
