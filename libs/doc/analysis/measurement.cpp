// Measurement scale arithmetic and description.
#include "doc/analysis/measurement.hpp"

#include <charconv>
#include <cmath>

namespace ostrel::doc::analysis {
namespace {

// Shortest text that reads back to `v`, in plain (never exponent) notation; whole values carry no
// decimal point.
std::string plain_shortest(double v) {
  if (std::isnan(v)) {
    return "NaN";
  }
  if (std::isinf(v)) {
    return v > 0 ? "inf" : "-inf";
  }
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::string four_decimals(double v) {
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 4);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

bool MeasurementScale::is_default() const {
  return units == "pixels" && pixel_length == 1.0 && logical_length == 1.0;
}

double MeasurementScale::factor() const {
  return pixel_length > 0.0 ? logical_length / pixel_length : 1.0;
}

std::string MeasurementScale::describe() const {
  return plain_shortest(pixel_length) + " pixels = " + four_decimals(logical_length) + " " + units;
}

std::size_t Measurement::count_total() const {
  std::size_t total = 0;
  for (const auto& group : count_groups) {
    total += group.points.size();
  }
  return total;
}

}  // namespace ostrel::doc::analysis
