// The palette of an Indexed document and the image-stack statistics.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/json/schema.hpp"

namespace ostrel::doc::mode {

struct ColorTable {
  std::vector<std::array<std::uint8_t, 3>> colors;  // red, green, blue per palette index
  std::optional<std::uint8_t> transparent;          // the index standing for transparency

  // The entry as 0..1 floats; black past the end.
  std::array<float, 3> rgb(std::size_t index) const;
  // The index of the nearest entry by squared distance (the lowest index on a tie); 0 for an
  // empty table or a colour with a NaN component.
  std::size_t nearest(const std::array<float, 3>& color) const;

  friend bool operator==(const ColorTable&, const ColorTable&) = default;
};

constexpr auto json_schema(std::type_identity<ColorTable>) {
  using namespace base::json;
  return record<ColorTable>("ColorTable", field("colors", &ColorTable::colors),
                            field("transparent", &ColorTable::transparent));
}

// The statistic computed per pixel across the layers of an image stack.
enum class StackMode : std::uint8_t {
  Entropy,
  Kurtosis,
  Maximum,
  Mean,
  Median,
  Minimum,
  Range,
  Skewness,
  StandardDeviation,
  Summation,
  Variance,
};

// JSON: the variant name; label: the menu text; code: the command-parameter identifier.
constexpr auto json_schema(std::type_identity<StackMode>) {
  using base::json::enumeration;
  return enumeration<StackMode>(
      "StackMode", {{StackMode::Entropy, "Entropy", "Entropy", "entropy"},
                    {StackMode::Kurtosis, "Kurtosis", "Kurtosis", "kurtosis"},
                    {StackMode::Maximum, "Maximum", "Maximum", "maximum"},
                    {StackMode::Mean, "Mean", "Mean", "mean"},
                    {StackMode::Median, "Median", "Median", "median"},
                    {StackMode::Minimum, "Minimum", "Minimum", "minimum"},
                    {StackMode::Range, "Range", "Range", "range"},
                    {StackMode::Skewness, "Skewness", "Skewness", "skewness"},
                    {StackMode::StandardDeviation, "StandardDeviation", "Standard Deviation",
                     "standardDeviation"},
                    {StackMode::Summation, "Summation", "Summation", "summation"},
                    {StackMode::Variance, "Variance", "Variance", "variance"}});
}

constexpr std::string_view id(StackMode mode) { return base::json::code_of(mode); }
constexpr std::string_view label(StackMode mode) { return base::json::label_of(mode); }

}  // namespace ostrel::doc::mode
