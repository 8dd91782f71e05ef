// Declaration forms of JSON records, enumerations and tagged variants.
//
// A type describes its saved form once, with a `json_schema` function found by argument-dependent
// lookup next to the type:
//
//   constexpr auto json_schema(std::type_identity<Rect>) {
//     using namespace base::json;
//     return record<Rect>("Rect", field("x0", &Rect::x0), field("y0", &Rect::y0), ...);
//   }
//
// From that one declaration the codec (codec.hpp) reads the type from a JSON value (object or
// array form), writes it as text in declared order or as an in-memory value, and walks it for the
// finiteness check. Enumerations list every spelling they need (JSON name, label, file-format
// code); variants with payloads map to std::variant with one name per alternative.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>

namespace ostrel::base::json {

// How an absent key is treated when a record is read.
enum class Presence : std::uint8_t {
  Required,   // absent: missing-field error
  Defaulted,  // absent: the field keeps the value of a default-constructed record
  Optional,   // a std::optional member; absent reads as empty
};

template <class T>
inline constexpr bool is_optional_v = false;
template <class U>
inline constexpr bool is_optional_v<std::optional<U>> = true;

template <class T, class M>
struct Field {
  std::string_view key;
  M T::*member;
  Presence presence = is_optional_v<M> ? Presence::Optional : Presence::Required;
  // When set and true for the member's value, writers leave the key out altogether.
  bool (*skip)(const M&) = nullptr;
  // Whether `skip` is set; kept apart because comparing a function pointer is not a constant
  // expression under every build mode.
  bool skippable = false;

  constexpr Field or_default() const {
    Field f = *this;
    f.presence = Presence::Defaulted;
    return f;
  }
  constexpr Field skip_if(bool (*predicate)(const M&)) const {
    Field f = *this;
    f.skip = predicate;
    f.skippable = true;
    return f;
  }
  // Leaves the key out when the container is empty (or the optional absent).
  constexpr Field skip_if_empty() const {
    if constexpr (is_optional_v<M>) {
      return skip_if([](const M& m) { return !m.has_value(); });
    } else {
      return skip_if([](const M& m) { return m.empty(); });
    }
  }
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member) {
  return Field<T, M>{key, member};
}

template <class T, class... Fs>
struct RecordSchema {
  using Type = T;
  static constexpr std::size_t size = sizeof...(Fs);
  std::string_view name;
  std::tuple<Fs...> fields;
  // The fields of a variant alternative written inline (a "struct variant"): `name` reads
  // "Enum::Alternative", and the reader's expectations name it so.
  bool inline_variant = false;
};

namespace detail {
// Fails constant evaluation: a schema that breaks a rule does not compile.
inline void schema_rule_broken(const char*) {}
}  // namespace detail

template <class T, class... Fs>
constexpr RecordSchema<T, Fs...> record(std::string_view name, Fs... fields) {
  // A key the writers may leave out must read back when absent.
  ((fields.skippable && fields.presence == Presence::Required
        ? detail::schema_rule_broken("a field written only sometimes must not be required")
        : void()),
   ...);
  return RecordSchema<T, Fs...>{name, std::tuple<Fs...>{fields...}};
}

// The payload record of a variant alternative whose fields stand inline under the alternative's
// name, as opposed to an alternative that wraps a type of its own (a "newtype variant"). A bare
// name, a value other than an object or array, and a short array are refused as a struct variant.
template <class T, class... Fs>
constexpr RecordSchema<T, Fs...> struct_variant(std::string_view name, Fs... fields) {
  auto schema = record<T>(name, fields...);
  schema.inline_variant = true;
  return schema;
}

template <class E>
struct EnumEntry {
  E value;
  std::string_view name;        // the JSON spelling
  std::string_view label = {};  // the English display label, where the type has one
  std::string_view code = {};   // a file format's key (for example a four-character code)
};

template <class E, std::size_t N>
struct EnumSchema {
  using Type = E;
  static constexpr std::size_t size = N;
  std::string_view name;
  std::array<EnumEntry<E>, N> entries;
  std::array<std::string_view, N> names;

  constexpr std::size_t index_of(E value) const {
    auto position = static_cast<std::size_t>(value);
    if (position < N && entries[position].value == value) {
      return position;
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (entries[i].value == value) {
        return i;
      }
    }
    return N;
  }
  constexpr const EnumEntry<E>* find(E value) const {
    std::size_t i = index_of(value);
    return i < N ? &entries[i] : nullptr;
  }
  constexpr const EnumEntry<E>* find_name(std::string_view text) const {
    for (const auto& entry : entries) {
      if (entry.name == text) {
        return &entry;
      }
    }
    return nullptr;
  }
};

template <class E, std::size_t N>
constexpr EnumSchema<E, N> enumeration(std::string_view name, const EnumEntry<E> (&entries)[N]) {
  EnumSchema<E, N> schema{name, {}, {}};
  for (std::size_t i = 0; i < N; ++i) {
    schema.entries[i] = entries[i];
    schema.names[i] = entries[i].name;
  }
  return schema;
}

// A std::variant whose alternatives each have a name. Externally tagged (no tag key): an empty
// alternative is written as its name, any other as an object with the name as its one key holding
// the payload. Internally tagged: an object whose tag key holds the name, followed by the payload
// record's own fields.
template <class V, std::size_t N>
struct VariantSchema {
  using Type = V;
  static constexpr std::size_t size = N;
  std::string_view name;
  std::array<std::string_view, N> names;
  std::string_view tag_key = {};

  constexpr std::size_t find_name(std::string_view text) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (names[i] == text) {
        return i;
      }
    }
    return N;
  }
};

template <class V, class... Names>
constexpr VariantSchema<V, std::variant_size_v<V>> variant(std::string_view name, Names... names) {
  static_assert(sizeof...(Names) == std::variant_size_v<V>, "one name per alternative");
  return {name, {std::string_view(names)...}, {}};
}

template <class V, class... Names>
constexpr VariantSchema<V, std::variant_size_v<V>> tagged_variant(std::string_view name,
                                                                  std::string_view tag_key,
                                                                  Names... names) {
  static_assert(sizeof...(Names) == std::variant_size_v<V>, "one name per alternative");
  return {name, {std::string_view(names)...}, tag_key};
}

// Only argument-dependent lookup may find a type's schema.
void json_schema() = delete;

template <class T>
concept Described = requires {
  json_schema(std::type_identity<T>{});
};

template <Described T>
inline constexpr auto schema_of = json_schema(std::type_identity<T>{});

// Spellings of an enumeration value declared with `enumeration`.
template <Described E>
requires std::is_enum_v<E>
constexpr std::string_view name_of(E value) {
  const auto* entry = schema_of<E>.find(value);
  return entry ? entry->name : std::string_view{};
}

template <Described E>
requires std::is_enum_v<E>
constexpr std::string_view label_of(E value) {
  const auto* entry = schema_of<E>.find(value);
  return entry ? entry->label : std::string_view{};
}

template <Described E>
requires std::is_enum_v<E>
constexpr std::string_view code_of(E value) {
  const auto* entry = schema_of<E>.find(value);
  return entry ? entry->code : std::string_view{};
}

template <Described E>
requires std::is_enum_v<E>
constexpr std::optional<E> from_name(std::string_view text) {
  const auto* entry = schema_of<E>.find_name(text);
  return entry ? std::optional<E>(entry->value) : std::nullopt;
}

}  // namespace ostrel::base::json
