// Uniform-area detection for reduced renders.
#include "compose/uniform.hpp"

#include <string>
#include <variant>

#include "compose/layer_model.hpp"
#include "compose/render.hpp"

namespace ostrel::compose::uniform {

namespace {

// The layer keeps the composite a function of surfaces alone.
bool plain(const doc::Layer& layer) {
  if (layer.effects.enabled && !layer.effects.items.empty()) {
    return false;
  }
  if (layer.vector_mask || layer.video) {
    return false;
  }
  if (layer.blend == color::blend::BlendMode::Dissolve) {
    return false;
  }
  if (layer.mask && layer.mask->feather != 0.0f) {
    return false;
  }
  if (layer.artboard()) {
    return false;
  }
  if (const auto* adj = model::adjustment(layer)) {
    if (const auto* lookup = std::get_if<doc::adjust::ColorLookup>(&adj->value);
        lookup && lookup->dither) {
      return false;
    }
    if (const auto* map = std::get_if<doc::adjust::GradientMap>(&adj->value); map && map->dither) {
      return false;
    }
  }
  switch (model::kind(layer)) {
    case doc::ContentKind::Fill:
    case doc::ContentKind::Type:
    case doc::ContentKind::Shape:
    case doc::ContentKind::SmartObject:
      return false;
    default:
      return true;
  }
}

}  // namespace

std::optional<UniformAreas> UniformAreas::make(const doc::Document& doc) {
  if (doc.mode == color::ColorMode::Multichannel) {
    return std::nullopt;
  }
  UniformAreas areas;
  for (const doc::Layer* layer : render::visible_layers(doc.layers)) {
    if (!plain(*layer)) {
      return std::nullopt;
    }
    if (layer->mask) {
      areas.surfaces_.push_back(&layer->mask->surface);
    }
    if (model::kind(*layer) == doc::ContentKind::Pixel) {
      areas.surfaces_.push_back(layer->surface());
    }
  }
  return areas;
}

std::optional<Bytes> UniformAreas::value_over(const raster::Surface& s, const Rect& rect) {
  std::optional<Bytes> first;
  const std::span<const std::uint8_t> d = s.default_bytes();
  for (geom::TileCoord c : rect.tiles()) {
    std::optional<Bytes> value;
    if (const raster::TileRef* t = s.tile(c)) {
      const std::uintptr_t id = t->identity();
      bool known = false;
      {
        std::lock_guard lock(tiles_mutex_);
        if (auto it = tiles_.find(id); it != tiles_.end()) {
          value = it->second;
          known = true;
        }
      }
      if (!known) {
        const std::size_t g = std::max<std::size_t>(d.size(), 1);
        const auto bytes = (*t)->bytes();
        if (bytes.size() >= g && (*t)->is_uniform(g)) {
          value = Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(g));
        }
        std::lock_guard lock(tiles_mutex_);
        tiles_.insert_or_assign(id, value);
      }
    } else {
      value = Bytes(d.begin(), d.end());
    }
    if (!value) {
      return std::nullopt;
    }
    if (!first) {
      first = std::move(value);
    } else if (*first != *value) {
      return std::nullopt;
    }
  }
  return first;
}

std::optional<Rgba> UniformAreas::color(const Rect& rect, const doc::Document& doc,
                                        const Ctx& ctx) {
  if (rect.is_empty()) {
    return std::nullopt;
  }
  std::string signature;
  for (const raster::Surface* s : surfaces_) {
    std::optional<Bytes> v = value_over(*s, rect);
    if (!v) {
      return std::nullopt;
    }
    signature.push_back(static_cast<char>(v->size()));
    signature.append(v->begin(), v->end());
  }
  {
    std::lock_guard lock(colours_mutex_);
    if (auto it = colours_.find(signature); it != colours_.end()) {
      return it->second;
    }
  }
  Buffer one = render::render_tiled_with(doc, Rect::from_xywh(rect.x0, rect.y0, 1, 1), 256, ctx);
  if (one.pixels.empty()) {
    return std::nullopt;
  }
  std::lock_guard lock(colours_mutex_);
  colours_.insert_or_assign(signature, one.pixels[0]);
  return one.pixels[0];
}

}  // namespace ostrel::compose::uniform
