// Making, comparing, applying and checking attribute objects for both style kinds.
#include "doc/text/attribute_objects.hpp"

#include <string>
#include <utility>

#include "base/json/codec.hpp"
#include "base/json/value_codec.hpp"
#include "base/json/writer.hpp"

namespace ostrel::doc::text_styles {
namespace {

namespace json = base::json;

constexpr std::string_view STYLE_SHEET = "style_sheet";

std::string unknown_attribute(std::string_view key) {
  std::string message = "unknown style attribute \"";
  json::append_escaped(message, key);
  message += '"';
  return message;
}

}  // namespace

template <class Style>
AttrObject object(const Style& style) {
  auto value = json::to_value(style);
  if (!value || !value->is_object()) {
    return {};
  }
  auto& entries = value->template get_ref<json::Value::object_t&>();
  entries.erase(std::string(STYLE_SHEET));
  return std::move(entries);
}

AttrObject char_attrs(const text::CharStyle& style) { return object(style); }
AttrObject para_attrs(const text::ParagraphStyle& style) { return object(style); }

template <class Style>
AttrObject diff_attrs(const Style& style, const Style& base) {
  AttrObject mine = object(style);
  const AttrObject theirs = object(base);
  AttrObject out;
  for (auto& [key, value] : mine) {
    auto it = theirs.find(key);
    if (it == theirs.end() || !json::same_value(value, it->second)) {
      out.emplace_hint(out.end(), key, std::move(value));
    }
  }
  return out;
}

template <class Style>
std::expected<Style, Error> apply_attrs(const Style& style, const AttrObject& attrs) {
  auto value = json::to_value(style);
  if (!value) {
    return std::unexpected(Error{std::move(value.error().message)});
  }
  if (!attrs.empty()) {
    if (!value->is_object()) {
      return std::unexpected(Error{"style is not an object"});
    }
    auto& entries = value->template get_ref<json::Value::object_t&>();
    for (const auto& [key, attr] : attrs) {
      if (key == STYLE_SHEET) {
        continue;
      }
      auto it = entries.find(key);
      if (it == entries.end()) {
        return std::unexpected(Error{unknown_attribute(key)});
      }
      it->second = attr;
    }
  }
  auto applied = json::from_value<Style>(*value);
  if (!applied) {
    return std::unexpected(Error{std::move(applied.error().message)});
  }
  return std::move(*applied);
}

template <class Style>
std::expected<void, Error> validate(const AttrObject& attrs) {
  auto applied = apply_attrs(Style{}, attrs);
  if (!applied) {
    return std::unexpected(std::move(applied).error());
  }
  return {};
}

template AttrObject object(const text::CharStyle&);
template AttrObject object(const text::ParagraphStyle&);
template AttrObject diff_attrs(const text::CharStyle&, const text::CharStyle&);
template AttrObject diff_attrs(const text::ParagraphStyle&, const text::ParagraphStyle&);
template std::expected<text::CharStyle, Error> apply_attrs(const text::CharStyle&,
                                                           const AttrObject&);
template std::expected<text::ParagraphStyle, Error> apply_attrs(const text::ParagraphStyle&,
                                                                const AttrObject&);
template std::expected<void, Error> validate<text::CharStyle>(const AttrObject&);
template std::expected<void, Error> validate<text::ParagraphStyle>(const AttrObject&);

}  // namespace ostrel::doc::text_styles
