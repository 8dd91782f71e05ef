// The one empty buffer every default-constructed handle shares, and the refusal of oversize input.
#include "doc/shared_bytes.hpp"

#include <fmt/format.h>

namespace ostrel::doc {

const std::shared_ptr<const std::vector<std::uint8_t>>& SharedBytes::none() {
  static const auto empty_buffer = std::make_shared<const std::vector<std::uint8_t>>();
  return empty_buffer;
}

const std::shared_ptr<const std::string>& SharedText::none() {
  static const auto empty_buffer = std::make_shared<const std::string>();
  return empty_buffer;
}

base::json::Error SharedBytes::too_large(std::size_t count) {
  return base::json::custom_error(
      fmt::format("byte array of {} bytes is larger than the limit of {} bytes", count, MAX_READ));
}

}  // namespace ostrel::doc
