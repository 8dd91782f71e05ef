// Reading and saving any described value.
//
// `read(json, out)` fills `out` from a JSON value (sorted or ordered), with the shared sentence
// frames on failure. `save(sink, value)` walks a value through a sink, the serializer interface
// whose implementations are the text writer, the in-memory value builder and the finiteness check;
// every sink step returns false to stop the walk.
//
// A sink provides: null_value, boolean, i64, u64, f32, f64, string, unit_variant(type, index,
// name), begin_record(type) / begin_field(key) / end_field / end_record, begin_list(n) /
// begin_element / end_element / end_list, begin_map(n) / begin_entry(key) / end_entry / end_map,
// begin_variant(type, index, name) / end_variant, and fail(message).
//
// A type with a hand-written form specialises `Codec<T>` with `static constexpr bool defined =
// true` and static `save` and `read` templates.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/error.hpp"
#include "base/json/number.hpp"
#include "base/json/schema.hpp"
#include "base/json/value.hpp"

namespace ostrel::base::json {

template <class T>
struct Codec {
  static constexpr bool defined = false;
};

// Specialisations set `defined` to true.
template <class T>
concept HasCodec = Codec<T>::defined;

template <class S, class T>
bool save(S& sink, const T& value);

template <class J, class T>
Status read(const J& json, T& out);

namespace detail {

template <class T>
inline constexpr bool is_vector_v = false;
template <class U, class A>
inline constexpr bool is_vector_v<std::vector<U, A>> = true;

template <class T>
inline constexpr bool is_std_array_v = false;
template <class U, std::size_t N>
inline constexpr bool is_std_array_v<std::array<U, N>> = true;

template <class T>
inline constexpr bool is_pair_v = false;
template <class A, class B>
inline constexpr bool is_pair_v<std::pair<A, B>> = true;

template <class T>
inline constexpr bool is_string_map_v = false;
template <class U, class C, class A>
inline constexpr bool is_string_map_v<std::map<std::string, U, C, A>> = true;

template <class T>
inline constexpr bool is_record_schema_v = false;
template <class T, class... Fs>
inline constexpr bool is_record_schema_v<RecordSchema<T, Fs...>> = true;

template <class T>
inline constexpr bool is_enum_schema_v = false;
template <class E, std::size_t N>
inline constexpr bool is_enum_schema_v<EnumSchema<E, N>> = true;

template <class T>
inline constexpr bool is_variant_schema_v = false;
template <class V, std::size_t N>
inline constexpr bool is_variant_schema_v<VariantSchema<V, N>> = true;

template <class I>
constexpr std::string_view integer_name() {
  constexpr bool s = std::is_signed_v<I>;
  switch (sizeof(I)) {
    case 1:
      return s ? "i8" : "u8";
    case 2:
      return s ? "i16" : "u16";
    case 4:
      return s ? "i32" : "u32";
    default:
      return s ? "i64" : "u64";
  }
}

inline std::string struct_name(std::string_view name) {
  std::string out = "struct ";
  out += name;
  return out;
}

// What a record reader expects: "struct Name", or "struct variant" for inline variant fields.
template <class Schema>
std::string record_expectation(const Schema& schema) {
  return schema.inline_variant ? std::string("struct variant") : struct_name(schema.name);
}

// What a short array lacks: "struct Name with 3 elements" or "struct variant E::A with 3 ...".
template <class Schema>
std::string record_length_expectation(const Schema& schema) {
  std::string out = struct_with_elements(schema.name, Schema::size);
  if (schema.inline_variant) {
    out.insert(std::string_view("struct ").size(), "variant ");
  }
  return out;
}

// Whether a variant alternative's payload is written inline (see `struct_variant`).
template <class A>
constexpr bool inline_payload() {
  if constexpr (Described<A>) {
    using S = std::remove_cvref_t<decltype(schema_of<A>)>;
    if constexpr (is_record_schema_v<S>) {
      return schema_of<A>.inline_variant;
    }
  }
  return false;
}

template <class J, class I>
Status read_integer(const J& json, I& out) {
  if (json.is_number_unsigned()) {
    auto v = json.template get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
      return std::unexpected(invalid_value(unexpected_unsigned(v), integer_name<I>()));
    }
    out = static_cast<I>(v);
    return {};
  }
  if (json.is_number_integer()) {
    auto v = json.template get<std::int64_t>();
    if constexpr (std::is_unsigned_v<I>) {
      if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<I>::max()) {
        return std::unexpected(invalid_value(unexpected_signed(v), integer_name<I>()));
      }
    } else {
      if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) {
        return std::unexpected(invalid_value(unexpected_signed(v), integer_name<I>()));
      }
    }
    out = static_cast<I>(v);
    return {};
  }
  return std::unexpected(invalid_type(describe(json), integer_name<I>()));
}

// Whether the reader of T takes a packed array (value.hpp) as it is; every other reader gets the
// ordinary array it stands for. A hand-written codec opts in with `reads_packed = true`.
template <class T>
constexpr bool reads_packed() {
  if constexpr (is_vector_v<T>) {
    return true;
  } else if constexpr (is_optional_v<T>) {
    return reads_packed<typename T::value_type>();
  } else if constexpr (requires { Codec<T>::reads_packed; }) {
    return Codec<T>::reads_packed;
  } else {
    return false;
  }
}

// Calls f(index_constant) for the field whose index equals `index`.
template <std::size_t N, class F>
void with_index(std::size_t index, F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((index == I ? (f(std::integral_constant<std::size_t, I>{}), true) : false) || ...);
  }
  (std::make_index_sequence<N>{});
}

template <class S, class T, class... Fs>
bool save_fields(S& sink, const RecordSchema<T, Fs...>& schema, const T& value) {
  return std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& fd) {
          const auto& member = value.*(fd.member);
          if (fd.skippable && fd.skip(member)) {
            return true;
          }
          return sink.begin_field(fd.key) && json::save(sink, member) && sink.end_field();
        };
        return (one(f) && ...);
      },
      schema.fields);
}

// An absent key: an optional member becomes empty, a defaulted one takes the value it has in a
// default-constructed record (also when `out` is a nested member that held other values before).
// `fresh` holds that record once one is needed.
template <class T, class F>
void leave_absent(const F& fd, T& out, std::optional<T>& fresh) {
  if constexpr (is_optional_v<std::remove_cvref_t<decltype(out.*(fd.member))>>) {
    (out.*(fd.member)).reset();
  } else if constexpr (std::is_default_constructible_v<T>) {
    if (fd.presence == Presence::Defaulted) {
      if (!fresh) {
        fresh.emplace();
      }
      out.*(fd.member) = (*fresh).*(fd.member);
    }
  }
}

// Reads a record from an object. `skip_key` names a key that is not a field (an internal tag).
template <class J, class T, class... Fs>
Status read_record_object(const RecordSchema<T, Fs...>& schema, const J& json, T& out,
                          std::string_view skip_key = {}) {
  constexpr std::size_t n = sizeof...(Fs);
  std::bitset<n == 0 ? 1 : n> seen;
  // Saved records list their keys in declared order: the field after the last one found is
  // tried first, and all of them only when that is not the key.
  std::size_t next = 0;
  for (auto it = json.begin(); it != json.end(); ++it) {
    const auto& key = it.key();
    if (!skip_key.empty() && key == skip_key) {
      continue;
    }
    Status status;
    auto one = [&](auto index) {
      constexpr std::size_t i = decltype(index)::value;
      const auto& fd = std::get<i>(schema.fields);
      if (key != fd.key) {
        return false;
      }
      if (seen[i]) {
        status = std::unexpected(duplicate_field(fd.key));
      } else {
        seen[i] = true;
        status = json::read(it.value(), out.*(fd.member));
      }
      next = i + 1;
      return true;
    };
    bool found = false;
    if (next < n) {
      with_index<n>(next, [&](auto index) { found = one(index); });
    }
    if (!found) {
      [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)(one(std::integral_constant<std::size_t, I>{}) || ...);
      }
      (std::make_index_sequence<n>{});
    }
    if (!status) {
      return status;
    }
  }
  if (seen.count() == n) {
    return {};
  }
  Status status;
  std::optional<T> fresh;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto one = [&](auto index) {
      constexpr std::size_t i = decltype(index)::value;
      const auto& fd = std::get<i>(schema.fields);
      if (seen[i]) {
        return true;
      }
      if (fd.presence == Presence::Required) {
        status = std::unexpected(missing_field(fd.key));
        return false;
      }
      leave_absent(fd, out, fresh);
      return true;
    };
    (void)(one(std::integral_constant<std::size_t, I>{}) && ...);
  }
  (std::make_index_sequence<n>{});
  return status;
}

template <class J, class T, class... Fs>
Status read_record(const RecordSchema<T, Fs...>& schema, const J& json, T& out) {
  constexpr std::size_t n = sizeof...(Fs);
  if (json.is_object()) {
    return read_record_object(schema, json, out);
  }
  if (!json.is_array()) {
    return std::unexpected(invalid_type(describe(json), record_expectation(schema)));
  }
  std::size_t length = json.size();
  Status status;
  std::optional<T> fresh;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto one = [&](auto index) {
      constexpr std::size_t i = decltype(index)::value;
      const auto& fd = std::get<i>(schema.fields);
      if (i < length) {
        status = json::read(json[i], out.*(fd.member));
        return bool(status);
      }
      if (fd.presence == Presence::Required) {
        // The position of the first required value the array lacks (after defaulted ones).
        status = std::unexpected(invalid_length(i, record_length_expectation(schema)));
        return false;
      }
      leave_absent(fd, out, fresh);
      return true;
    };
    (void)(one(std::integral_constant<std::size_t, I>{}) && ...);
  }
  (std::make_index_sequence<n>{});
  if (status && length > n) {
    return std::unexpected(invalid_length(length, "fewer elements in array"));
  }
  return status;
}

template <class J, class E, std::size_t N>
Status read_enum(const EnumSchema<E, N>& schema, const J& json, E& out) {
  const typename J::string_t* text = nullptr;
  const J* content = nullptr;
  if (json.is_string()) {
    text = &json.template get_ref<const typename J::string_t&>();
  } else if (json.is_object()) {
    if (json.size() != 1) {
      return std::unexpected(invalid_value("map", "map with a single key"));
    }
    text = &json.begin().key();
    content = &json.begin().value();
  } else {
    return std::unexpected(invalid_type(describe(json), "string or map"));
  }
  const auto* entry = schema.find_name(*text);
  if (!entry) {
    return std::unexpected(unknown_variant(*text, schema.names));
  }
  // A value without data reads from null under its name, or from an empty object as buffered
  // readers of the saved form take it.
  if (content && !content->is_null() && !(content->is_object() && content->empty())) {
    return std::unexpected(invalid_type(describe(*content), "unit"));
  }
  out = entry->value;
  return {};
}

template <class V, std::size_t I>
constexpr bool unit_alternative() {
  return std::is_empty_v<std::variant_alternative_t<I, V>>;
}

// The alternative an internal tag names: its name, or its index as an integer.
template <class J, class V, std::size_t N>
std::expected<std::size_t, Error> tagged_index(const VariantSchema<V, N>& schema, const J& tag) {
  if (tag.is_string()) {
    const auto& text = tag.template get_ref<const typename J::string_t&>();
    std::size_t index = schema.find_name(text);
    if (index == N) {
      return std::unexpected(unknown_variant(text, schema.names));
    }
    return index;
  }
  auto out_of_range = [&](std::string found) {
    return std::unexpected(invalid_value(found, "variant index 0 <= i < " + std::to_string(N)));
  };
  if (tag.is_number_unsigned()) {
    auto v = tag.template get<std::uint64_t>();
    if (v >= N) {
      return out_of_range(unexpected_unsigned(v));
    }
    return static_cast<std::size_t>(v);
  }
  if (tag.is_number_integer()) {
    auto v = tag.template get<std::int64_t>();
    if (v < 0 || static_cast<std::uint64_t>(v) >= N) {
      return out_of_range(unexpected_signed(v));
    }
    return static_cast<std::size_t>(v);
  }
  return std::unexpected(invalid_type(describe(tag), "variant identifier"));
}

// Internally tagged: an object holding the tag among the payload's fields, or an array whose first
// element is the tag and whose rest are the payload's field values in order.
template <class J, class V, std::size_t N>
Status read_tagged_variant(const VariantSchema<V, N>& schema, const J& json, V& out) {
  const J* tag = nullptr;
  if (json.is_object()) {
    auto it = json.find(schema.tag_key);
    if (it == json.end()) {
      return std::unexpected(missing_field(schema.tag_key));
    }
    tag = &*it;
  } else if (json.is_array()) {
    if (json.empty()) {
      return std::unexpected(missing_field(schema.tag_key));
    }
    tag = &json[0];
  } else {
    return std::unexpected(
        invalid_type(describe(json), std::string("internally tagged enum ") += schema.name));
  }
  auto index = tagged_index(schema, *tag);
  if (!index) {
    return std::unexpected(std::move(index).error());
  }
  Status status;
  with_index<N>(*index, [&](auto i) {
    using A = std::variant_alternative_t<decltype(i)::value, V>;
    auto& payload = out.template emplace<decltype(i)::value>();
    if (json.is_object()) {
      if constexpr (!std::is_empty_v<A>) {
        status = read_record_object(schema_of<A>, json, payload, schema.tag_key);
      }
      return;
    }
    J rest(nlohmann::detail::value_t::array);
    for (std::size_t k = 1; k < json.size(); ++k) {
      rest.push_back(json[k]);
    }
    if constexpr (std::is_empty_v<A>) {
      if (!rest.empty()) {
        status = std::unexpected(invalid_length(rest.size(), "fewer elements in array"));
      }
    } else {
      status = read_record(schema_of<A>, rest, payload);
    }
  });
  return status;
}

template <class J, class V, std::size_t N>
Status read_variant(const VariantSchema<V, N>& schema, const J& json, V& out) {
  if (!schema.tag_key.empty()) {
    return read_tagged_variant(schema, json, out);
  }

  const typename J::string_t* text = nullptr;
  const J* content = nullptr;
  if (json.is_string()) {
    text = &json.template get_ref<const typename J::string_t&>();
  } else if (json.is_object()) {
    if (json.size() != 1) {
      return std::unexpected(invalid_value("map", "map with a single key"));
    }
    text = &json.begin().key();
    content = &json.begin().value();
  } else {
    return std::unexpected(invalid_type(describe(json), "string or map"));
  }
  std::size_t index = schema.find_name(*text);
  if (index == N) {
    return std::unexpected(unknown_variant(*text, schema.names));
  }
  Status status;
  with_index<N>(index, [&](auto i) {
    using A = std::variant_alternative_t<decltype(i)::value, V>;
    auto& payload = out.template emplace<decltype(i)::value>();
    if constexpr (std::is_empty_v<A>) {
      // Buffered readers of the saved form also take an empty object for a unit alternative.
      bool empty_object = content && content->is_object() && content->empty();
      if (content && !content->is_null() && !empty_object) {
        status = std::unexpected(invalid_type(describe(*content), "unit"));
      }
    } else {
      if (!content) {
        status = std::unexpected(invalid_type(
            "unit variant", inline_payload<A>() ? "struct variant" : "newtype variant"));
      } else {
        status = json::read(*content, payload);
      }
    }
  });
  return status;
}

template <class S, class V, std::size_t N>
bool save_variant(S& sink, const VariantSchema<V, N>& schema, const V& value) {
  std::size_t index = value.index();
  if (index >= N) {
    return sink.fail(std::string("a ") += std::string(schema.name) += " without a value");
  }
  bool ok = false;
  with_index<N>(index, [&](auto i) {
    constexpr std::size_t k = decltype(i)::value;
    using A = std::variant_alternative_t<k, V>;
    const auto& payload = std::get<k>(value);
    auto name = schema.names[k];
    if (!schema.tag_key.empty()) {
      ok = sink.begin_record(schema.name) && sink.begin_field(schema.tag_key) &&
           sink.string(name) && sink.end_field();
      if constexpr (!std::is_empty_v<A>) {
        ok = ok && save_fields(sink, schema_of<A>, payload);
      }
      ok = ok && sink.end_record();
    } else if constexpr (std::is_empty_v<A>) {
      ok = sink.unit_variant(schema.name, static_cast<std::uint32_t>(k), name);
    } else {
      ok = sink.begin_variant(schema.name, static_cast<std::uint32_t>(k), name) &&
           json::save(sink, payload) && sink.end_variant();
    }
  });
  return ok;
}

}  // namespace detail

template <class S, class T>
bool save(S& sink, const T& value) {
  if constexpr (HasCodec<T>) {
    return Codec<T>::save(sink, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return sink.boolean(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return sink.i64(static_cast<std::int64_t>(value));
  } else if constexpr (std::is_integral_v<T>) {
    return sink.u64(static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_same_v<T, float>) {
    return sink.f32(value);
  } else if constexpr (std::is_same_v<T, double>) {
    return sink.f64(value);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
    return sink.string(value);
  } else if constexpr (is_optional_v<T>) {
    return value ? json::save(sink, *value) : sink.null_value();
  } else if constexpr (detail::is_vector_v<T> || detail::is_std_array_v<T>) {
    if (!sink.begin_list(value.size())) {
      return false;
    }
    for (const auto& element : value) {
      if (!(sink.begin_element() && json::save(sink, element) && sink.end_element())) {
        return false;
      }
    }
    return sink.end_list();
  } else if constexpr (detail::is_pair_v<T>) {
    // A pair is a two-element array: first, then second.
    return sink.begin_list(2) && sink.begin_element() && json::save(sink, value.first) &&
           sink.end_element() && sink.begin_element() && json::save(sink, value.second) &&
           sink.end_element() && sink.end_list();
  } else if constexpr (detail::is_string_map_v<T>) {
    if (!sink.begin_map(value.size())) {
      return false;
    }
    for (const auto& [key, element] : value) {
      if (!(sink.begin_entry(key) && json::save(sink, element) && sink.end_entry())) {
        return false;
      }
    }
    return sink.end_map();
  } else if constexpr (Described<T>) {
    constexpr const auto& schema = schema_of<T>;
    using Schema = std::remove_cvref_t<decltype(schema)>;
    if constexpr (detail::is_record_schema_v<Schema>) {
      return sink.begin_record(schema.name) && detail::save_fields(sink, schema, value) &&
             sink.end_record();
    } else if constexpr (detail::is_enum_schema_v<Schema>) {
      std::size_t index = schema.index_of(value);
      if (index >= Schema::size) {
        return sink.fail(std::string("a ") += std::string(schema.name) += " value out of range");
      }
      return sink.unit_variant(schema.name, static_cast<std::uint32_t>(index),
                               schema.entries[index].name);
    } else {
      static_assert(detail::is_variant_schema_v<Schema>);
      return detail::save_variant(sink, schema, value);
    }
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type: declare json_schema or Codec");
  }
}

template <class J, class T>
Status read(const J& json, T& out) {
  if constexpr (!detail::reads_packed<T>()) {
    if (is_packed(json)) {
      return json::read(unpacked(json), out);
    }
  }
  if constexpr (HasCodec<T>) {
    return Codec<T>::read(json, out);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!json.is_boolean()) {
      return std::unexpected(invalid_type(describe(json), "a boolean"));
    }
    out = json.template get<bool>();
    return {};
  } else if constexpr (std::is_integral_v<T>) {
    return detail::read_integer(json, out);
  } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
    if (!json.is_number()) {
      return std::unexpected(
          invalid_type(describe(json), std::is_same_v<T, float> ? "f32" : "f64"));
    }
    double v = json.template get<double>();
    if constexpr (std::is_same_v<T, float>) {
      out = narrow_to_f32(v);
    } else {
      out = v;
    }
    return {};
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!json.is_string()) {
      return std::unexpected(invalid_type(describe(json), "a string"));
    }
    out = json.template get_ref<const typename J::string_t&>();
    return {};
  } else if constexpr (is_optional_v<T>) {
    if (json.is_null()) {
      out.reset();
      return {};
    }
    return json::read(json, out.emplace());
  } else if constexpr (detail::is_vector_v<T>) {
    const bool packed = is_packed(json);
    if (!json.is_array() && !packed) {
      return std::unexpected(invalid_type(describe(json), "a sequence"));
    }
    out.clear();
    out.resize(packed ? packed_size(json) : json.size());
    auto read_element = [&](const J& element, std::size_t i) -> Status {
      if constexpr (std::is_same_v<typename T::value_type, bool>) {
        // Packed flags have no element to bind a reference to.
        bool flag = false;
        if (auto status = json::read(element, flag); !status) {
          return status;
        }
        out[i] = flag;
        return {};
      } else {
        return json::read(element, out[i]);
      }
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (auto status =
              packed ? read_element(packed_element(json, i), i) : read_element(json[i], i);
          !status) {
        return status;
      }
    }
    return {};
  } else if constexpr (detail::is_std_array_v<T>) {
    constexpr std::size_t n = std::tuple_size_v<T>;
    auto expected = [] { return std::string("an array of length ") += std::to_string(n); };
    if (!json.is_array()) {
      return std::unexpected(invalid_type(describe(json), expected()));
    }
    if (json.size() != n) {
      return std::unexpected(invalid_length(json.size(), expected()));
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (auto status = json::read(json[i], out[i]); !status) {
        return status;
      }
    }
    return {};
  } else if constexpr (detail::is_pair_v<T>) {
    constexpr std::string_view expected = "a tuple of size 2";
    if (!json.is_array()) {
      return std::unexpected(invalid_type(describe(json), expected));
    }
    if (json.size() != 2) {
      return std::unexpected(invalid_length(json.size(), expected));
    }
    if (auto status = json::read(json[0], out.first); !status) {
      return status;
    }
    return json::read(json[1], out.second);
  } else if constexpr (detail::is_string_map_v<T>) {
    if (!json.is_object()) {
      return std::unexpected(invalid_type(describe(json), "a map"));
    }
    out.clear();
    for (auto it = json.begin(); it != json.end(); ++it) {
      if (auto status = json::read(it.value(), out[it.key()]); !status) {
        return status;
      }
    }
    return {};
  } else if constexpr (Described<T>) {
    constexpr const auto& schema = schema_of<T>;
    using Schema = std::remove_cvref_t<decltype(schema)>;
    if constexpr (detail::is_record_schema_v<Schema>) {
      return detail::read_record(schema, json, out);
    } else if constexpr (detail::is_enum_schema_v<Schema>) {
      return detail::read_enum(schema, json, out);
    } else {
      static_assert(detail::is_variant_schema_v<Schema>);
      return detail::read_variant(schema, json, out);
    }
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type: declare json_schema or Codec");
  }
}

// Reads a whole value; nothing partial remains on failure.
template <class T, class J>
std::expected<T, Error> from_value(const J& json) {
  T out{};
  if (auto status = json::read(json, out); !status) {
    return std::unexpected(std::move(status).error());
  }
  return out;
}

// Reads one field of a record by hand, for readers that walk an object themselves.
template <class T, class J>
Status read_key(const J& object, std::string_view key, T& out) {
  auto it = object.find(key);
  if (it == object.end()) {
    return std::unexpected(missing_field(key));
  }
  return json::read(*it, out);
}

}  // namespace ostrel::base::json
