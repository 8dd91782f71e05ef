// How a text layer's laid-out text is deformed when drawn.
#include "doc/text/engine.hpp"

#include "doc/text/text_warp.hpp"

namespace ostrel::doc::text {

TextDeform layout_deform(const TextLayer& layer, const TextEngine& engine) {
  if (std::holds_alternative<PathText>(layer.shape)) {
    return AlongPath{};
  }
  if (!layer.warp) {
    return Undeformed{};
  }
  auto bounds = engine.layout_bounds(layer);
  if (!bounds) {
    return Undeformed{};
  }
  if (auto warp = style_warp(*layer.warp, *bounds)) {
    return *warp;
  }
  return Undeformed{};
}

}  // namespace ostrel::doc::text
