// Uniform areas: where every surface the composite depends on is constant over an area, the
// composite is constant there too, and one rendered pixel stands for the whole area. Decided once
// per render (whether the composite depends on nothing but a list of surfaces), then answered per
// area, rendering one pixel per distinct combination of values.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "compose/buffer.hpp"
#include "compose/ctx.hpp"
#include "doc/document.hpp"
#include "raster/surface.hpp"

namespace ostrel::compose::uniform {

using Bytes = std::vector<std::uint8_t>;

class UniformAreas {
 public:
  // None when the composite can depend on anything but the collected surfaces. The document must
  // outlive the result.
  static std::optional<UniformAreas> make(const doc::Document& doc);

  // The single pixel value `surface` holds everywhere in the tiles `rect` touches, or none.
  std::optional<Bytes> value_over(const raster::Surface& surface, const Rect& rect);
  // The composite colour over `rect` when it is uniform there.
  std::optional<Rgba> color(const Rect& rect, const doc::Document& doc, const Ctx& ctx);

  std::size_t surface_count() const { return surfaces_.size(); }

  UniformAreas(UniformAreas&& other) noexcept
      : surfaces_(std::move(other.surfaces_)),
        tiles_(std::move(other.tiles_)),
        colours_(std::move(other.colours_)) {}

 private:
  UniformAreas() = default;

  std::vector<const raster::Surface*> surfaces_;
  std::mutex tiles_mutex_;
  std::unordered_map<std::uintptr_t, std::optional<Bytes>> tiles_;
  std::mutex colours_mutex_;
  std::unordered_map<std::string, Rgba> colours_;
};

}  // namespace ostrel::compose::uniform
