// Data-driven variables and data sets: variables bound to layers (visibility, text replacement,
// pixel replacement) and named sets of values for them, with their lookups and JSON forms.
//
// The record keeps names unique nowhere and does not hold `active` inside `data_sets`; the lookups
// take the first match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/codec.hpp"
#include "doc/ids.hpp"

namespace ostrel::doc::variables {

// How a replacement image is sized to the target area.
enum class PixelMethod : std::uint8_t { Fit, Fill, AsIs, Conform };

constexpr auto json_schema(std::type_identity<PixelMethod>) {
  using base::json::enumeration;
  return enumeration<PixelMethod>("PixelMethod", {{PixelMethod::Fit, "fit"},
                                                  {PixelMethod::Fill, "fill"},
                                                  {PixelMethod::AsIs, "asIs"},
                                                  {PixelMethod::Conform, "conform"}});
}

// Where a replacement image is anchored in the target area.
enum class PixelAlign : std::uint8_t {
  TopLeft,
  TopCenter,
  TopRight,
  CenterLeft,
  Center,
  CenterRight,
  BottomLeft,
  BottomCenter,
  BottomRight,
};

constexpr auto json_schema(std::type_identity<PixelAlign>) {
  using base::json::enumeration;
  return enumeration<PixelAlign>("PixelAlign", {{PixelAlign::TopLeft, "topLeft"},
                                                {PixelAlign::TopCenter, "topCenter"},
                                                {PixelAlign::TopRight, "topRight"},
                                                {PixelAlign::CenterLeft, "centerLeft"},
                                                {PixelAlign::Center, "center"},
                                                {PixelAlign::CenterRight, "centerRight"},
                                                {PixelAlign::BottomLeft, "bottomLeft"},
                                                {PixelAlign::BottomCenter, "bottomCenter"},
                                                {PixelAlign::BottomRight, "bottomRight"}});
}

// The fractions of the free width and height left before the image: (0, 0) top left, (1, 1)
// bottom right.
constexpr std::pair<double, double> align_fractions(PixelAlign align) {
  auto i = static_cast<int>(align);
  return {0.5 * (i % 3), 0.5 * (i / 3)};
}

struct Visibility {
  friend bool operator==(const Visibility&, const Visibility&) = default;
};
struct TextReplacement {
  friend bool operator==(const TextReplacement&, const TextReplacement&) = default;
};
struct PixelReplacement {
  PixelMethod method = PixelMethod::Fit;
  PixelAlign align = PixelAlign::Center;
  bool clip = false;
  friend bool operator==(const PixelReplacement&, const PixelReplacement&) = default;
};

// What a variable drives. JSON: one object whose "type" holds the tag, the payload's fields
// beside it.
using VarKind = std::variant<Visibility, TextReplacement, PixelReplacement>;

struct VariableDef {
  std::string name;
  LayerId layer;
  VarKind kind;
  friend bool operator==(const VariableDef&, const VariableDef&) = default;
};

constexpr auto json_schema(std::type_identity<VariableDef>) {
  using namespace base::json;
  return record<VariableDef>("VariableDef", field("name", &VariableDef::name),
                             field("layer", &VariableDef::layer),
                             field("kind", &VariableDef::kind));
}

// The value one data set gives a variable.
struct VisibilityValue {
  bool shown = false;
  friend bool operator==(const VisibilityValue&, const VisibilityValue&) = default;
};
struct TextValue {
  std::string text;
  friend bool operator==(const TextValue&, const TextValue&) = default;
};
struct PixelsValue {
  std::string path;  // the replacement image file
  friend bool operator==(const PixelsValue&, const PixelsValue&) = default;
};
using Value = std::variant<VisibilityValue, TextValue, PixelsValue>;

// JSON: {"variable": name, "kind": "visibility" | "text" | "pixels", "value": item}.
struct DataValue {
  std::string variable;
  Value value;
  friend bool operator==(const DataValue&, const DataValue&) = default;
};

struct DataSet {
  std::string name;
  std::vector<DataValue> values;
  friend bool operator==(const DataSet&, const DataSet&) = default;
};

constexpr auto json_schema(std::type_identity<DataSet>) {
  using namespace base::json;
  return record<DataSet>("DataSet", field("name", &DataSet::name),
                         field("values", &DataSet::values).or_default());
}

struct Variables {
  std::vector<VariableDef> defs;
  std::vector<DataSet> data_sets;
  std::optional<std::uint64_t> active;  // index of the data set applied last

  // Index of the first data set with this name (case-sensitive).
  std::optional<std::size_t> data_set_index(std::string_view name) const;
  // The first definition with this name.
  const VariableDef* def(std::string_view name) const;
  // No definitions and no data sets; `active` is not looked at.
  bool is_empty() const { return defs.empty() && data_sets.empty(); }

  friend bool operator==(const Variables&, const Variables&) = default;
};

constexpr auto json_schema(std::type_identity<Variables>) {
  using namespace base::json;
  return record<Variables>("Variables", field("defs", &Variables::defs).or_default(),
                           field("data_sets", &Variables::data_sets).or_default(),
                           field("active", &Variables::active));
}

// The kind names of a data value, read with the enumeration reader's forms.
enum class ValueKind : std::uint8_t { Visibility, Text, Pixels };

constexpr auto json_schema(std::type_identity<ValueKind>) {
  using base::json::enumeration;
  return enumeration<ValueKind>("ValueKind", {{ValueKind::Visibility, "visibility"},
                                              {ValueKind::Text, "text"},
                                              {ValueKind::Pixels, "pixels"}});
}

}  // namespace ostrel::doc::variables

template <>
struct ostrel::base::json::Codec<ostrel::doc::variables::VarKind> {
  static constexpr bool defined = true;
  using VarKind = ostrel::doc::variables::VarKind;
  using PixelReplacement = ostrel::doc::variables::PixelReplacement;
  static constexpr std::string_view TAGS[] = {"visibility", "textReplacement", "pixelReplacement"};

  template <class S>
  static bool save(S& sink, const VarKind& kind) {
    if (!(sink.begin_record("VarKind") && sink.begin_field("type") &&
          sink.string(TAGS[kind.index()]) && sink.end_field())) {
      return false;
    }
    if (const auto* pixels = std::get_if<PixelReplacement>(&kind)) {
      if (!(sink.begin_field("method") && json::save(sink, pixels->method) && sink.end_field() &&
            sink.begin_field("align") && json::save(sink, pixels->align) && sink.end_field() &&
            sink.begin_field("clip") && sink.boolean(pixels->clip) && sink.end_field())) {
        return false;
      }
    }
    return sink.end_record();
  }

  template <class J>
  static Status read(const J& json, VarKind& out);
};

template <>
struct ostrel::base::json::Codec<ostrel::doc::variables::DataValue> {
  static constexpr bool defined = true;
  using DataValue = ostrel::doc::variables::DataValue;
  static constexpr std::string_view KINDS[] = {"visibility", "text", "pixels"};

  template <class S>
  static bool save(S& sink, const DataValue& value);
  template <class J>
  static Status read(const J& json, DataValue& out);
};

#include "doc/variables/variables_json.hpp"
