// Artboard background spellings, codes and fill colours.
#include "doc/comps/artboard.hpp"

namespace ostrel::doc::comps {

std::string_view name(const ArtboardBackground& background) {
  constexpr std::string_view NAMES[] = {"white", "black", "transparent", "custom"};
  return NAMES[background.index()];
}

std::uint32_t psd_type(const ArtboardBackground& background) {
  return static_cast<std::uint32_t>(background.index()) + 1;
}

std::optional<std::array<float, 4>> rgba(const ArtboardBackground& background) {
  switch (background.index()) {
    case 0:
      return std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f};
    case 1:
      return std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f};
    case 2:
      return std::nullopt;
    default:
      break;
  }
  const auto& color = std::get<color::Color>(background);
  if (!(color.alpha > 0.0f)) {
    return std::nullopt;
  }
  auto rgb = color.to_rgb();
  return std::array<float, 4>{rgb[0], rgb[1], rgb[2], color.alpha};
}

}  // namespace ostrel::doc::comps
