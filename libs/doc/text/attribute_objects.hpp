// Attribute objects: partial styles as JSON objects of style keys.
//
// A named style stores what it sets, and a command carries a style change, as an object whose
// keys are attribute keys of one style kind (character or paragraph) with values in the style's
// saved form. The operations here make, compare, apply and check such objects for either kind by
// converting whole styles to their JSON value and back, so every value is judged by the style's
// own reader. "style_sheet" links a style to its named style and is never an attribute.
#pragma once

#include <expected>

#include "base/json/value.hpp"
#include "doc/error.hpp"
#include "doc/text/char_style.hpp"
#include "doc/text/paragraph_style.hpp"

namespace ostrel::doc::text_styles {

// Keys in ascending byte order, values as JSON values.
using AttrObject = base::json::Value::object_t;

// The full attribute object of a style: its saved form without "style_sheet", every attribute
// key present (an absent optional as null); empty if the style has no object form.
template <class Style>
AttrObject object(const Style& style);

AttrObject char_attrs(const text::CharStyle& style);
AttrObject para_attrs(const text::ParagraphStyle& style);

// The attributes in which `style` departs from `base`, with the style's values. Values compare
// as JSON values: an integer never equals a floating-point number.
template <class Style>
AttrObject diff_attrs(const Style& style, const Style& base);

// A new style: `style` with every key of `attrs` replaced by its value, read back through the
// style's reader. An unknown key or one bad value fails the whole application; "style_sheet" is
// skipped, so the result keeps the given style's link.
template <class Style>
std::expected<Style, Error> apply_attrs(const Style& style, const AttrObject& attrs);

// Whether `attrs` applies over the default style of the kind.
template <class Style>
std::expected<void, Error> validate(const AttrObject& attrs);

}  // namespace ostrel::doc::text_styles
