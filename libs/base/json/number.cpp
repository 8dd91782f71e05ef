// Shortest round-trip number text and float narrowing.
#include "base/json/number.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ostrel::base::json {
namespace {

template <class F>
void append_shortest(std::string& out, F v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 2, v);
  (void)ec;  // 62 bytes always hold the shortest form
  bool integral_looking = true;
  for (const char* p = buffer; p != end; ++p) {
    if (*p == '.' || *p == 'e' || *p == 'n' || *p == 'i') {
      integral_looking = false;
      break;
    }
  }
  if (integral_looking) {
    *end++ = '.';
    *end++ = '0';
  }
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

}  // namespace

void append_f32(std::string& out, float v) {
  // Whole values below 2^24, which a float holds exactly, are most of what records save (0, 1,
  // 120): their shortest text is their own digits, written in fixed notation unless the exponent
  // form is shorter, as the general conversion decides; that case takes the general path.
  const float magnitude = std::fabs(v);
  if (magnitude < 0x1p24f && magnitude == std::trunc(magnitude)) {
    auto n = static_cast<std::uint32_t>(magnitude);
    char buffer[16];
    char* end = buffer + sizeof buffer;
    char* p = end;
    *--p = '0';
    *--p = '.';
    const char* last_digit = p;
    std::size_t trailing_zeros = 0;
    bool significant = false;
    do {
      const auto digit = static_cast<char>('0' + n % 10);
      significant = significant || digit != '0';
      trailing_zeros += significant ? 0 : 1;
      *--p = digit;
      n /= 10;
    } while (n != 0);
    const auto count = static_cast<std::size_t>(last_digit - p);
    const std::size_t kept = count == trailing_zeros ? 1 : count - trailing_zeros;  // zero: 1
    // "d.ddde+XX" against all the digits; a tie goes to the fixed form.
    const std::size_t scientific = kept + (kept > 1 ? 1 : 0) + 4;
    if (count <= scientific) {
      if (std::signbit(v)) {
        *--p = '-';
      }
      out.append(p, static_cast<std::size_t>(end - p));
      return;
    }
  }
  append_shortest(out, v);
}

void append_f64(std::string& out, double v) { append_shortest(out, v); }

float narrow_to_f32(double v) {
  constexpr double max = std::numeric_limits<float>::max();
  // Halfway between the largest float and 2^128: from here on, rounding gives infinity.
  constexpr double overflow = max + 0x1p103;
  double magnitude = std::fabs(v);
  if (magnitude <= max || std::isnan(v)) {
    return static_cast<float>(v);
  }
  if (magnitude < overflow) {
    return std::signbit(v) ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
  }
  return std::signbit(v) ? -std::numeric_limits<float>::infinity()
                         : std::numeric_limits<float>::infinity();
}

}  // namespace ostrel::base::json
