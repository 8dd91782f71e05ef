// One-pass reader of well-formed JSON text, the fast path of `parse` and `parse_value`.
//
// It builds the value bottom-up, so that every array and object is allocated once at its final
// size, with its own scanner instead of the JSON library's token machinery. It gives no verdicts:
// for any text it does not take (malformed text, a repeated key, nesting beyond the limit, and
// the rare well-formed forms it leaves alone: a byte-order mark, integers of more than 18 digits,
// numbers beyond the range of a double) it returns none, and the reference reader in value.cpp
// reads the text again and says what is wrong with it, in its own words. For every text both
// take, both build the same value, packed arrays included.
#pragma once

#include <optional>
#include <string_view>

#include "base/json/value.hpp"

namespace ostrel::base::json::detail {

std::optional<OrderedValue> parse_direct(std::string_view text, const ParseLimits& limits);
std::optional<Value> parse_direct_sorted(std::string_view text, const ParseLimits& limits);

}  // namespace ostrel::base::json::detail
