// Number syntax and tokens of the text LUT formats.
#include "cms/lut_text.hpp"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>

#include "cms/text.hpp"

namespace ostrel::cms::lutfile {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

// Checks the syntax; on success `body` is the token without a leading "+", and `special` tells
// an infinity (1), a NaN (2) or a plain number (0).
bool number_syntax(std::string_view token, std::string_view& body, int& special, bool& negative) {
  if (token.empty()) {
    return false;
  }
  std::size_t i = 0;
  negative = false;
  if (token[0] == '+' || token[0] == '-') {
    negative = token[0] == '-';
    ++i;
  }
  std::string_view rest = token.substr(i);
  if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity")) {
    special = 1;
    return true;
  }
  if (equals_ignoring_case(rest, "nan")) {
    special = 2;
    return true;
  }
  special = 0;
  std::size_t digits = 0;
  while (i < token.size() && is_digit(token[i])) {
    ++i, ++digits;
  }
  if (i < token.size() && token[i] == '.') {
    ++i;
    while (i < token.size() && is_digit(token[i])) {
      ++i, ++digits;
    }
  }
  if (digits == 0) {
    return false;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
      ++i;
    }
    std::size_t exp_digits = 0;
    while (i < token.size() && is_digit(token[i])) {
      ++i, ++exp_digits;
    }
    if (exp_digits == 0) {
      return false;
    }
  }
  if (i != token.size()) {
    return false;
  }
  body = token[0] == '+' ? token.substr(1) : token;
  return true;
}

locale_t c_locale() {
  static locale_t C = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return C;
}

template <class T>
std::optional<T> number(std::string_view token) {
  std::string_view body;
  int special = 0;
  bool negative = false;
  if (!number_syntax(token, body, special, negative)) {
    return std::nullopt;
  }
  if (special == 1) {
    return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
  }
  if (special == 2) {
    T nan = std::numeric_limits<T>::quiet_NaN();
    return negative ? -nan : nan;
  }
  T value{};
  auto res =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (res.ec == std::errc() && res.ptr == body.data() + body.size()) {
    return value;
  }
  // Beyond the type's range: the correctly rounded infinity or zero.
  std::string copy(body);
  if constexpr (std::is_same_v<T, float>) {
    return strtof_l(copy.c_str(), nullptr, c_locale());
  } else {
    return strtod_l(copy.c_str(), nullptr, c_locale());
  }
}

template <class T>
std::optional<T> unsigned_number(std::string_view token) {
  if (!token.empty() && token[0] == '+') {
    token.remove_prefix(1);
  }
  if (token.empty()) {
    return std::nullopt;
  }
  for (char c : token) {
    if (!is_digit(c)) {
      return std::nullopt;
    }
  }
  T value{};
  auto res = std::from_chars(token.data(), token.data() + token.size(), value);
  if (res.ec != std::errc() || res.ptr != token.data() + token.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string_view next_token(std::string_view line, std::size_t& pos) {
  while (pos < line.size()) {
    auto c = static_cast<unsigned char>(line[pos]);
    if (c < 0x80) {
      if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
        ++pos;
        continue;
      }
      break;
    }
    std::size_t n = text::white_space_at(line, pos);
    if (n == 0) {
      break;
    }
    pos += n;
  }
  std::size_t start = pos;
  while (pos < line.size()) {
    auto c = static_cast<unsigned char>(line[pos]);
    if (c < 0x80) {
      if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
        break;
      }
      ++pos;
      continue;
    }
    if (text::white_space_at(line, pos) != 0) {
      break;
    }
    ++pos;
  }
  return line.substr(start, pos - start);
}

std::optional<float> number_f32(std::string_view token) { return number<float>(token); }
std::optional<double> number_f64(std::string_view token) { return number<double>(token); }
std::optional<std::uint64_t> unsigned_u64(std::string_view token) {
  return unsigned_number<std::uint64_t>(token);
}
std::optional<std::uint32_t> unsigned_u32(std::string_view token) {
  return unsigned_number<std::uint32_t>(token);
}

std::string plain_float(float v) {
  char buf[128];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

}  // namespace ostrel::cms::lutfile
