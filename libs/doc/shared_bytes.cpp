// The one empty buffer every default-constructed handle shares.
#include "doc/shared_bytes.hpp"

namespace ostrel::doc {

const std::shared_ptr<const std::vector<std::uint8_t>>& SharedBytes::none() {
  static const auto empty_buffer = std::make_shared<const std::vector<std::uint8_t>>();
  return empty_buffer;
}

const std::shared_ptr<const std::string>& SharedText::none() {
  static const auto empty_buffer = std::make_shared<const std::string>();
  return empty_buffer;
}

}  // namespace ostrel::doc
