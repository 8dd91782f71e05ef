// Arbitrary text into the bounded JSON text parser, checked against the JSON library's own parser:
// a text both accept reads to the same value with the same number kinds, with or without packed
// arrays; a text only the library accepts must repeat a key or nest too deep.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json/value.hpp"

namespace {

namespace json = ostrel::base::json;

std::string kinds(const json::OrderedValue& v) {
  std::string out(1, static_cast<char>('0' + static_cast<int>(v.type())));
  if (v.is_structured()) {
    for (const auto& element : v) {
      out += kinds(element);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const json::ParseLimits limits{.max_bytes = 1 << 20, .max_depth = 64};
  auto ours = json::parse(text, limits);
  const auto theirs = json::OrderedValue::parse(text, nullptr, false);
  if (!ours) {
    const auto kind = ours.error().kind;
    if (!theirs.is_discarded() && kind != json::ErrorKind::DuplicateField &&
        kind != json::ErrorKind::Limit) {
      std::abort();
    }
    return 0;
  }
  if (theirs.is_discarded() || ours->dump() != theirs.dump() || kinds(*ours) != kinds(theirs)) {
    std::abort();
  }
  auto packed =
      json::parse(text, {.max_bytes = 1 << 20, .max_depth = 64, .pack_number_arrays = true});
  if (!packed) {
    std::abort();
  }
  json::unpack_all(*packed);
  if (packed->dump() != ours->dump() || kinds(*packed) != kinds(*ours)) {
    std::abort();
  }
  return 0;
}
