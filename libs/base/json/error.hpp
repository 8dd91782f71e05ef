// Errors of the shared JSON reader: one type whose message is the user-facing sentence.
// The sentence frames (invalid type, invalid value, invalid length, unknown variant, missing and
// duplicate field) are shared by every record reader; only the expectation texts belong to records.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::base::json {

enum class ErrorKind : std::uint8_t {
  Syntax,          // text that is not JSON
  Limit,           // text beyond a reader limit (size, nesting)
  InvalidType,     // a value of the wrong JSON kind
  InvalidValue,    // a value of the right kind that does not fit
  InvalidLength,   // an array of the wrong length
  UnknownVariant,  // an enumeration name that is not one of the accepted names
  MissingField,    // a required key is absent
  DuplicateField,  // a key given twice
  Custom,          // a record's own reading or writing code refused the value
};

struct Error {
  ErrorKind kind = ErrorKind::Custom;
  std::string message;

  friend bool operator==(const Error&, const Error&) = default;
};

using Status = std::expected<void, Error>;

// What was found, in the words the sentence frames use ("integer `3`", "string \"x\"", "map").
// Built by the readers from the JSON value at hand.
std::string unexpected_bool(bool v);
std::string unexpected_signed(std::int64_t v);
std::string unexpected_unsigned(std::uint64_t v);
std::string unexpected_float(double v);
std::string unexpected_string(std::string_view v);

Error invalid_type(std::string_view found, std::string_view expected);
Error invalid_value(std::string_view found, std::string_view expected);
Error invalid_length(std::size_t length, std::string_view expected);
Error unknown_variant(std::string_view variant, std::span<const std::string_view> accepted);
Error missing_field(std::string_view field);
Error duplicate_field(std::string_view field);
Error custom_error(std::string message);

// "struct Rect with 4 elements", "struct Affine with 1 element".
std::string struct_with_elements(std::string_view type, std::size_t count);

}  // namespace ostrel::base::json
