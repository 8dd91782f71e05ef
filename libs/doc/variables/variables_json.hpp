// The hand-written JSON forms of the variables records: the internally tagged variable kind and
// the data value that holds its kind and item beside the variable name.
#pragma once

#include <bitset>
#include <string>

#include "doc/variables/variables.hpp"

namespace ostrel::base::json {

template <class J>
Status Codec<ostrel::doc::variables::VarKind>::read(const J& json, VarKind& out) {
  using namespace ostrel::doc::variables;
  std::string_view expected = "internally tagged enum VarKind";
  auto tag_index = [&](const J& tag) -> std::expected<std::size_t, Error> {
    if (!tag.is_string()) {
      return std::unexpected(invalid_type(describe(tag), "variant identifier"));
    }
    const auto& text = tag.template get_ref<const typename J::string_t&>();
    for (std::size_t i = 0; i < std::size(TAGS); ++i) {
      if (TAGS[i] == text) {
        return i;
      }
    }
    return std::unexpected(unknown_variant(text, TAGS));
  };

  if (json.is_array()) {
    if (json.empty()) {
      return std::unexpected(invalid_length(0, struct_with_elements("VarKind", 4)));
    }
    auto index = tag_index(json[0]);
    if (!index) {
      return std::unexpected(index.error());
    }
    if (*index != 2) {
      if (json.size() > 1) {
        return std::unexpected(invalid_length(json.size(), "fewer elements in array"));
      }
      out = *index == 0 ? VarKind(Visibility{}) : VarKind(TextReplacement{});
      return {};
    }
    if (json.size() > 4) {
      return std::unexpected(invalid_length(json.size(), "fewer elements in array"));
    }
    PixelReplacement pixels;
    Status status;
    if (json.size() > 1) {
      status = json::read(json[1], pixels.method);
    }
    if (status && json.size() > 2) {
      status = json::read(json[2], pixels.align);
    }
    if (status && json.size() > 3) {
      status = json::read(json[3], pixels.clip);
    }
    if (!status) {
      return status;
    }
    out = pixels;
    return {};
  }
  if (!json.is_object()) {
    return std::unexpected(invalid_type(describe(json), expected));
  }
  auto tag = json.find("type");
  if (tag == json.end()) {
    return std::unexpected(missing_field("type"));
  }
  auto index = tag_index(*tag);
  if (!index) {
    return std::unexpected(index.error());
  }
  if (*index == 0) {
    out = Visibility{};
    return {};
  }
  if (*index == 1) {
    out = TextReplacement{};
    return {};
  }
  PixelReplacement pixels;
  for (auto it = json.begin(); it != json.end(); ++it) {
    Status status;
    if (it.key() == "method") {
      status = json::read(it.value(), pixels.method);
    } else if (it.key() == "align") {
      status = json::read(it.value(), pixels.align);
    } else if (it.key() == "clip") {
      status = json::read(it.value(), pixels.clip);
    }
    if (!status) {
      return status;
    }
  }
  out = pixels;
  return {};
}

template <class S>
bool Codec<ostrel::doc::variables::DataValue>::save(S& sink, const DataValue& value) {
  using namespace ostrel::doc::variables;
  if (!(sink.begin_record("DataValue") && sink.begin_field("variable") &&
        sink.string(value.variable) && sink.end_field() && sink.begin_field("kind") &&
        sink.string(KINDS[value.value.index()]) && sink.end_field() && sink.begin_field("value"))) {
    return false;
  }
  bool ok = std::visit(
      [&](const auto& item) {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, VisibilityValue>) {
          return sink.boolean(item.shown);
        } else if constexpr (std::is_same_v<T, TextValue>) {
          return sink.string(item.text);
        } else {
          return sink.string(item.path);
        }
      },
      value.value);
  return ok && sink.end_field() && sink.end_record();
}

template <class J>
Status Codec<ostrel::doc::variables::DataValue>::read(const J& json, DataValue& out) {
  using namespace ostrel::doc::variables;
  if (!json.is_object()) {
    return std::unexpected(invalid_type(describe(json), "struct DataValue"));
  }
  auto variable = json.find("variable");
  if (variable == json.end()) {
    return std::unexpected(missing_field("variable"));
  }
  std::string name;
  if (auto status = json::read(*variable, name); !status) {
    return status;
  }
  auto kind_it = json.find("kind");
  if (kind_it == json.end()) {
    return std::unexpected(missing_field("kind"));
  }
  ValueKind kind{};
  if (auto status = json::read(*kind_it, kind); !status) {
    return status;
  }
  auto item = json.find("value");
  if (item == json.end()) {
    return std::unexpected(missing_field("value"));
  }
  ostrel::doc::variables::Value value;
  Status status;
  switch (kind) {
    case ValueKind::Visibility:
      status = json::read(*item, value.template emplace<VisibilityValue>().shown);
      break;
    case ValueKind::Text:
      status = json::read(*item, value.template emplace<TextValue>().text);
      break;
    case ValueKind::Pixels:
      status = json::read(*item, value.template emplace<PixelsValue>().path);
      break;
  }
  if (!status) {
    return status;
  }
  out = DataValue{std::move(name), std::move(value)};
  return {};
}

}  // namespace ostrel::base::json
