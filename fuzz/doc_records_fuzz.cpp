// Arbitrary text into the readers of the document-level records: the first byte chooses the
// record, the rest is JSON text. Never a crash, a hang or an unbounded allocation; what reads back
// writes and reads again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json/writer.hpp"
#include "doc/analysis/measurement.hpp"
#include "doc/analysis/note.hpp"
#include "doc/comps/artboard.hpp"
#include "doc/file_encoding.hpp"
#include "doc/guides.hpp"
#include "doc/locks.hpp"
#include "doc/mode/color_table.hpp"
#include "doc/mode/duotone.hpp"
#include "doc/slices/slices.hpp"
#include "doc/variables/variables.hpp"
#include "doc/video/timeline.hpp"

namespace {

namespace json = ostrel::base::json;

template <class T>
void round_trip(std::string_view text) {
  auto value = json::from_text<T>(text, {.max_bytes = 1 << 20, .max_depth = 64});
  if (!value) {
    return;
  }
  auto written = json::to_text(*value);
  if (!written) {
    std::abort();
  }
  auto again = json::from_text<T>(*written);
  // Non-finite numbers are written as null and refused on reading; everything else reads back.
  if (again && json::to_text(*again).value() != *written) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ostrel::doc;
  if (size == 0) {
    return 0;
  }
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 13) {
    case 0:
      round_trip<Guides>(text);
      break;
    case 1:
      round_trip<Locks>(text);
      break;
    case 2:
      round_trip<LabelColor>(text);
      break;
    case 3:
      round_trip<FileEncoding>(text);
      break;
    case 4:
      round_trip<slices::Slices>(text);
      break;
    case 5:
      round_trip<variables::Variables>(text);
      break;
    case 6:
      round_trip<video::Timeline>(text);
      break;
    case 7:
      round_trip<video::VideoSource>(text);
      break;
    case 8:
      round_trip<analysis::Measurement>(text);
      break;
    case 9:
      round_trip<std::vector<analysis::Note>>(text);
      break;
    case 10:
      round_trip<mode::Duotone>(text);
      break;
    case 11:
      round_trip<comps::Artboard>(text);
      break;
    default:
      round_trip<mode::ColorTable>(text);
      break;
  }
  return 0;
}
