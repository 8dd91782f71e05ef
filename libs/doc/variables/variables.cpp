// Lookups of the variables record.
#include "doc/variables/variables.hpp"

namespace ostrel::doc::variables {

std::optional<std::size_t> Variables::data_set_index(std::string_view name) const {
  for (std::size_t i = 0; i < data_sets.size(); ++i) {
    if (data_sets[i].name == name) {
      return i;
    }
  }
  return std::nullopt;
}

const VariableDef* Variables::def(std::string_view name) const {
  for (const auto& d : defs) {
    if (d.name == name) {
      return &d;
    }
  }
  return nullptr;
}

}  // namespace ostrel::doc::variables
