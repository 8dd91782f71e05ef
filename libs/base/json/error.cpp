// Sentence frames of the shared JSON reader's errors.
#include "base/json/error.hpp"

#include <fmt/format.h>

#include "base/json/number.hpp"

namespace ostrel::base::json {

std::string unexpected_bool(bool v) { return fmt::format("boolean `{}`", v ? "true" : "false"); }
std::string unexpected_signed(std::int64_t v) { return fmt::format("integer `{}`", v); }
std::string unexpected_unsigned(std::uint64_t v) { return fmt::format("integer `{}`", v); }

std::string unexpected_float(double v) {
  std::string out = "floating point `";
  append_f64(out, v);
  out += '`';
  return out;
}

std::string unexpected_string(std::string_view v) {
  // A quoted text with the escapes a reader of the message can see through.
  std::string out = "string \"";
  for (unsigned char c : v) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

Error invalid_type(std::string_view found, std::string_view expected) {
  return {ErrorKind::InvalidType, fmt::format("invalid type: {}, expected {}", found, expected)};
}

Error invalid_value(std::string_view found, std::string_view expected) {
  return {ErrorKind::InvalidValue, fmt::format("invalid value: {}, expected {}", found, expected)};
}

Error invalid_length(std::size_t length, std::string_view expected) {
  return {ErrorKind::InvalidLength,
          fmt::format("invalid length {}, expected {}", length, expected)};
}

Error unknown_variant(std::string_view variant, std::span<const std::string_view> accepted) {
  std::string message = fmt::format("unknown variant `{}`, ", variant);
  switch (accepted.size()) {
    case 0:
      message += "there are no variants";
      break;
    case 1:
      message += fmt::format("expected `{}`", accepted[0]);
      break;
    case 2:
      message += fmt::format("expected `{}` or `{}`", accepted[0], accepted[1]);
      break;
    default:
      message += "expected one of ";
      for (std::size_t i = 0; i < accepted.size(); ++i) {
        if (i > 0) {
          message += ", ";
        }
        message += fmt::format("`{}`", accepted[i]);
      }
  }
  return {ErrorKind::UnknownVariant, std::move(message)};
}

Error missing_field(std::string_view field) {
  return {ErrorKind::MissingField, fmt::format("missing field `{}`", field)};
}

Error duplicate_field(std::string_view field) {
  return {ErrorKind::DuplicateField, fmt::format("duplicate field `{}`", field)};
}

Error custom_error(std::string message) { return {ErrorKind::Custom, std::move(message)}; }

std::string struct_with_elements(std::string_view type, std::size_t count) {
  return fmt::format("struct {} with {} element{}", type, count, count == 1 ? "" : "s");
}

}  // namespace ostrel::base::json
