// Shortest round-trip number text and float narrowing.
#include "base/json/number.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace ostrel::base::json {
namespace {

template <class F>
void append_shortest(std::string& out, F v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  (void)ec;  // 64 bytes always hold the shortest form
  bool integral_looking = true;
  for (const char* p = buffer; p != end; ++p) {
    if (*p == '.' || *p == 'e' || *p == 'n' || *p == 'i') {
      integral_looking = false;
      break;
    }
  }
  out.append(buffer, end);
  if (integral_looking) {
    out += ".0";
  }
}

}  // namespace

void append_f32(std::string& out, float v) { append_shortest(out, v); }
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
