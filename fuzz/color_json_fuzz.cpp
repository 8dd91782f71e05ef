// Arbitrary text into the colour readers (colour modes, sample types, pixel formats, blend modes,
// colours, gradient stops): never a crash, a hang or an unbounded allocation; a value that reads
// writes and reads back to the same text, and a colour that reads converts to every mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json/writer.hpp"
#include "color/blend.hpp"
#include "color/color.hpp"
#include "color/format.hpp"
#include "format/finite.hpp"

namespace {

namespace json = ostrel::base::json;

template <class T>
void round_trip(std::string_view text) {
  const json::ParseLimits limits{.max_bytes = 1 << 20, .max_depth = 64};
  auto value = json::from_text<T>(text, limits);
  // Numbers beyond the f32 range read as infinities, which have no JSON form: the save-time
  // check refuses them, so only finite values must survive writing.
  if (!value || !ostrel::format::finite::check(*value)) {
    return;
  }
  auto written = json::to_text(*value).value();
  auto again = json::from_text<T>(written);
  if (!again || json::to_text(*again).value() != written) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace color = ostrel::color;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  round_trip<color::ColorMode>(text);
  round_trip<color::SampleType>(text);
  round_trip<color::PixelFormat>(text);
  round_trip<color::blend::BlendMode>(text);
  round_trip<color::GradientStops>(text);
  auto c = json::from_text<color::Color>(text);
  if (c) {
    for (std::uint8_t m = 0; m < color::COLOR_MODE_COUNT; ++m) {
      (void)c->in_mode(static_cast<color::ColorMode>(m)).to_rgba8();
    }
    color::blend::Rgba px = {c->c[0], c->c[1], c->c[2], c->alpha};
    for (std::uint8_t m = 0; m < color::blend::BLEND_MODE_COUNT; ++m) {
      (void)color::blend::composite(static_cast<color::blend::BlendMode>(m), px, px, c->c[3]);
    }
  }
  return 0;
}
