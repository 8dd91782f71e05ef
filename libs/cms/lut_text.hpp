// Tokens and numbers of the text LUT formats: line splitting, Unicode white space, the number
// syntax shared by .cube and .3dl rows, and decimal forms of floats for messages and writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::cms::lutfile {

// Splits at line feeds; a carriage return directly before the line feed belongs to the
// separator. Calls fn(line) for every line, the last one without terminator included.
template <class F>
void for_each_line(std::string_view text, F&& fn) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    bool last = end == std::string_view::npos;
    if (last) {
      end = text.size();
    }
    std::size_t stop = end;
    if (!last && stop > start && text[stop - 1] == '\r') {
      --stop;
    }
    if (!fn(text.substr(start, stop - start))) {
      return;
    }
    if (last) {
      return;
    }
    start = end + 1;
  }
}

// The next run of non-white-space characters at or after `pos`; empty at the end.
std::string_view next_token(std::string_view line, std::size_t& pos);

// A number: optional sign, digits with an optional fraction (".5" and "5." too), an optional
// exponent; or inf, infinity and nan in any case with an optional sign.
std::optional<float> number_f32(std::string_view token);
std::optional<double> number_f64(std::string_view token);

// An optional "+" then decimal digits only, within the type's range.
std::optional<std::uint64_t> unsigned_u64(std::string_view token);
std::optional<std::uint32_t> unsigned_u32(std::string_view token);

// Shortest decimal that reads back to the same float, never in exponent form, without a
// fractional part when integral (0, -0, 0.5, 0.0000001).
std::string plain_float(float v);

}  // namespace ostrel::cms::lutfile
