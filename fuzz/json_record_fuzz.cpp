// Arbitrary text into the record reader: never a crash, a hang or an unbounded allocation; what
// reads back writes and reads again to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/codec.hpp"
#include "base/json/writer.hpp"

namespace fuzzrec {

enum class Kind : std::uint8_t { Plain, Group, Text };
constexpr auto json_schema(std::type_identity<Kind>) {
  using namespace ostrel::base::json;
  return enumeration<Kind>("Kind",
                           {{Kind::Plain, "Plain"}, {Kind::Group, "Group"}, {Kind::Text, "Text"}});
}

struct Leaf {
  std::string name;
  std::int32_t x = 0;
  std::uint16_t level = 0;
  float opacity = 1;
  std::optional<double> feather;
  Kind kind = Kind::Plain;
  std::vector<std::array<double, 2>> points;
  friend bool operator==(const Leaf&, const Leaf&) = default;
};
constexpr auto json_schema(std::type_identity<Leaf>) {
  using namespace ostrel::base::json;
  return record<Leaf>("Leaf", field("name", &Leaf::name), field("x", &Leaf::x),
                      field("level", &Leaf::level).or_default(), field("opacity", &Leaf::opacity),
                      field("feather", &Leaf::feather), field("kind", &Leaf::kind).or_default(),
                      field("points", &Leaf::points).or_default().skip_if_empty());
}

struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};
using Node = std::variant<Empty, Leaf>;
constexpr auto json_schema(std::type_identity<Node>) {
  return ostrel::base::json::variant<Node>("Node", "Empty", "Leaf");
}

}  // namespace fuzzrec

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace json = ostrel::base::json;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto nodes =
      json::from_text<std::vector<fuzzrec::Node>>(text, {.max_bytes = 1 << 20, .max_depth = 64});
  if (!nodes) {
    return 0;
  }
  auto written = json::to_text(*nodes);
  if (!written) {
    std::abort();
  }
  auto again = json::from_text<std::vector<fuzzrec::Node>>(*written);
  // Non-finite numbers are written as null and refused on reading; everything else reads back.
  if (again && json::to_text(*again).value() != *written) {
    std::abort();
  }
  return 0;
}
