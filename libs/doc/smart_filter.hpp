// One smart filter of a smart-object layer: a filter command re-run, with its parameters, on the
// smart object's rendered contents whenever the layer renders, its output blended back over its
// input. The record does not interpret the command or its parameters.
//
// A document is outside input, and every entry it holds runs a command on each render: before a
// loaded list is used, `admit_smart_filters` keeps only entries whose command the command
// registry knows as a filter (`FilterCommands`) and drops the others with a warning each.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/json/schema.hpp"
#include "base/json/value.hpp"
#include "base/json/value_codec.hpp"
#include "color/blend_mode.hpp"

namespace ostrel::doc {

struct SmartFilter {
  std::string command;       // the filter command's id, e.g. "filter.distort.displace"
  base::json::Value params;  // the command's parameters as it received them (null allowed)
  color::blend::BlendMode blend = color::blend::BlendMode::Normal;  // output over input
  float opacity = 1.0f;  // fraction of the output applied
  bool visible = true;   // a hidden entry stays in the list with its settings

  // All five fields equal; parameters as JSON values of the same kinds (1 and 1.0 differ, since
  // they save differently), opacity by value.
  friend bool operator==(const SmartFilter& a, const SmartFilter& b);
};

// Which command ids a smart filter may run. The command registry implements it; until it exists,
// `builtin_filter_commands` stands in.
class FilterCommands {
 public:
  virtual ~FilterCommands() = default;
  virtual bool is_filter_command(std::string_view id) const = 0;
};

// The filter commands (and adjustments applied as smart filters) known without the registry, in
// ascending byte order.
std::span<const std::string_view> builtin_filter_command_ids();
const FilterCommands& builtin_filter_commands();

// Removes, in place and keeping the order of the rest, every entry whose command `commands` does
// not know as a filter; returns one warning per removed entry, in list order.
std::vector<std::string> admit_smart_filters(std::vector<SmartFilter>& filters,
                                             const FilterCommands& commands);

constexpr auto json_schema(std::type_identity<SmartFilter>) {
  using base::json::field;
  return base::json::record<SmartFilter>(
      "SmartFilter", field("command", &SmartFilter::command), field("params", &SmartFilter::params),
      field("blend", &SmartFilter::blend), field("opacity", &SmartFilter::opacity),
      field("visible", &SmartFilter::visible));
}

}  // namespace ostrel::doc
