// Refusal text of payloads beyond their reading limit.
#include "doc/adjust/payload.hpp"

#include <fmt/format.h>

namespace ostrel::doc::adjust {

std::string payload_too_large(std::string_view what, std::string_view unit, std::size_t count,
                              std::size_t max) {
  return fmt::format("{} of {} {} is larger than the limit of {} {}", what, count, unit, max, unit);
}

}  // namespace ostrel::doc::adjust
