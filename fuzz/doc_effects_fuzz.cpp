// Arbitrary text into the readers of layer effects, blend-if ranges, advanced blending and smart
// filters: never a crash, a hang or an unbounded allocation; whatever reads back writes and reads
// again to the same text, and the row form of blend-if weights agrees with the single form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/advanced/advanced.hpp"
#include "doc/blend_if/blend_if.hpp"
#include "doc/effects/debug_text.hpp"
#include "doc/effects/effect.hpp"
#include "doc/effects/light.hpp"
#include "doc/smart_filter.hpp"

namespace {

namespace json = ostrel::base::json;
const json::ParseLimits LIMITS{.max_bytes = 1 << 20, .max_depth = 64};

template <class T>
const T* read_and_rewrite(std::string_view text, T& slot) {
  auto value = json::from_text<T>(text, LIMITS);
  if (!value) {
    return nullptr;
  }
  auto written = json::to_text(*value).value();
  // Numbers beyond the float range come back as null and are refused; the rest reads back.
  auto again = json::from_text<T>(written);
  if (again && json::to_text(*again).value() != written) {
    std::abort();
  }
  slot = std::move(*value);
  return &slot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fx = ostrel::doc::effects;
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::vector<fx::Effect> effects;
  if (read_and_rewrite(text, effects)) {
    for (auto& effect : effects) {
      (void)fx::label(effect);
      fx::set_enabled(effect, !fx::enabled(effect));
      (void)fx::in_mode(effect, ostrel::color::ColorMode::Lab);
      (void)fx::debug_text(effect);
    }
  }

  ostrel::doc::blend_if::BlendIf blend;
  if (read_and_rewrite(text, blend)) {
    const float values[] = {-1.0f, 0.0f, 49.5f, 100.0f, 127.5f, 254.9f, 255.0f, 300.0f};
    float row[8];
    for (const auto& pair : blend.ranges) {
      for (const auto& range : pair) {
        range.weights(values, row);
        for (std::size_t i = 0; i < 8; ++i) {
          if (row[i] != range.weight(values[i])) {
            std::abort();
          }
        }
      }
    }
    (void)blend.set(blend.ranges.size() + 1, {});
  }

  ostrel::doc::advanced::AdvancedBlending advanced;
  (void)read_and_rewrite(text, advanced);
  fx::GlobalLight light;
  if (read_and_rewrite(text, light)) {
    (void)fx::light_offset(light.angle, light.altitude);
  }

  std::vector<ostrel::doc::SmartFilter> filters;
  if (read_and_rewrite(text, filters)) {
    (void)ostrel::doc::admit_smart_filters(filters, ostrel::doc::builtin_filter_commands());
  }
  return 0;
}
