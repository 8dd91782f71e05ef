// Measurement state of a document: the scale that turns pixel lengths into units, the ruler
// tool's line and protractor, and the count tool's groups of numbered markers.
//
// The records check nothing (the commands that set them enforce ranges); every operation stays
// defined for any content.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/json/schema.hpp"
#include "color/color.hpp"

namespace ostrel::doc::analysis {

using Point2 = std::array<double, 2>;  // x to the right, y downwards, in document pixels

struct MeasurementScale {
  double pixel_length = 1.0;
  double logical_length = 1.0;
  std::string units = "pixels";

  // The default scale: 1 pixel = 1 "pixels", compared exactly.
  bool is_default() const;
  // Units per pixel; 1 when `pixel_length` is not above 0 (or NaN).
  double factor() const;
  // "200 pixels = 5.0000 mm": the pixel length in its shortest plain decimal form, the logical
  // length with four decimals, the units as stored.
  std::string describe() const;

  friend bool operator==(const MeasurementScale&, const MeasurementScale&) = default;
};

constexpr auto json_schema(std::type_identity<MeasurementScale>) {
  using namespace base::json;
  return record<MeasurementScale>(
      "MeasurementScale", field("pixel_length", &MeasurementScale::pixel_length).or_default(),
      field("logical_length", &MeasurementScale::logical_length).or_default(),
      field("units", &MeasurementScale::units).or_default());
}

struct CountGroup {
  std::string name = "Count Group 1";
  color::Color color = color::Color::rgb(1.0f, 0.0f, 0.0f);
  std::uint32_t marker_size = 1;
  std::uint32_t label_size = 8;
  bool visible = true;
  std::vector<Point2> points;

  friend bool operator==(const CountGroup&, const CountGroup&) = default;
};

constexpr auto json_schema(std::type_identity<CountGroup>) {
  using namespace base::json;
  return record<CountGroup>("CountGroup", field("name", &CountGroup::name).or_default(),
                            field("color", &CountGroup::color).or_default(),
                            field("marker_size", &CountGroup::marker_size).or_default(),
                            field("label_size", &CountGroup::label_size).or_default(),
                            field("visible", &CountGroup::visible).or_default(),
                            field("points", &CountGroup::points).or_default());
}

struct Ruler {
  Point2 start{};
  Point2 end{};
  std::optional<Point2> protractor;  // end of the second arm, which also starts at `start`

  friend bool operator==(const Ruler&, const Ruler&) = default;
};

constexpr auto json_schema(std::type_identity<Ruler>) {
  using namespace base::json;
  return record<Ruler>("Ruler", field("start", &Ruler::start), field("end", &Ruler::end),
                       field("protractor", &Ruler::protractor));
}

struct Measurement {
  MeasurementScale scale;
  std::vector<CountGroup> count_groups;
  std::uint64_t active_count_group = 0;
  std::optional<Ruler> ruler;

  // Markers of every group, hidden ones included.
  std::size_t count_total() const;

  friend bool operator==(const Measurement&, const Measurement&) = default;
};

constexpr auto json_schema(std::type_identity<Measurement>) {
  using namespace base::json;
  return record<Measurement>(
      "Measurement", field("scale", &Measurement::scale).or_default(),
      field("count_groups", &Measurement::count_groups).or_default(),
      field("active_count_group", &Measurement::active_count_group).or_default(),
      field("ruler", &Measurement::ruler));
}

}  // namespace ostrel::doc::analysis
