// Arbitrary text into the readers of adjustments, paths, vector masks, clipping paths, live shapes,
// lookup sources, fills and shape strokes: never a crash, a hang or an unbounded allocation;
// reading with packed number arrays gives the same outcome as without; what reads back writes and
// reads again to the same text when every number is finite. A live shape that reads also builds
// its outline, whatever its numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json/codec.hpp"
#include "base/json/writer.hpp"
#include "doc/adjust/adjustment.hpp"
#include "doc/fill.hpp"
#include "doc/vector/live_outline.hpp"
#include "doc/vector/live_shape.hpp"
#include "doc/vector/mask.hpp"
#include "doc/vector/stroke.hpp"
#include "format/finite.hpp"

namespace {

namespace json = ostrel::base::json;

template <class T>
void exercise(std::string_view text) {
  const json::ParseLimits plain{.max_bytes = 1 << 20, .max_depth = 64};
  json::ParseLimits packed = plain;
  packed.pack_number_arrays = true;
  auto a = json::from_text<T>(text, plain);
  auto b = json::from_text<T>(text, packed);
  if (a.has_value() != b.has_value()) {
    std::abort();
  }
  if (!a) {
    if (a.error().message != b.error().message) {
      std::abort();
    }
    return;
  }
  auto written = json::to_text(*a);
  if (!written || json::to_text(*b).value() != *written) {
    std::abort();
  }
  if (!ostrel::format::finite::check(*a)) {
    return;
  }
  auto again = json::from_text<T>(*written);
  if (!again || json::to_text(*again).value() != *written) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  using namespace ostrel::doc;
  switch (data[0] % 8) {
    case 0:
      exercise<adjust::Adjustment>(text);
      break;
    case 1:
      exercise<vector::Path>(text);
      break;
    case 2:
      exercise<vector::VectorMask>(text);
      break;
    case 3:
      exercise<vector::ClippingPath>(text);
      break;
    case 4:
      exercise<vector::LiveShape>(text);
      if (auto shape = json::from_text<vector::LiveShape>(text)) {
        auto outline = vector::live_shape_path(*shape);
        if (outline.subpaths.size() != 1 || !outline.subpaths[0].closed) {
          std::abort();
        }
      }
      break;
    case 5:
      exercise<adjust::LutSource>(text);
      break;
    case 6:
      exercise<Fill>(text);
      break;
    default:
      exercise<vector::ShapeStroke>(text);
      break;
  }
  return 0;
}
