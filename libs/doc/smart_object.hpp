// Smart-object content: where the contents come from (an embedded file or a linked path), how
// they are placed, their filter stack and the cached rendering. Layers carrying the same
// `contents_id` are instances of the same contents; a copy keeps it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "doc/ids.hpp"
#include "doc/layer_mask.hpp"
#include "doc/mode/color_table.hpp"
#include "doc/shared_bytes.hpp"
#include "doc/smart_filter.hpp"
#include "geom/affine.hpp"
#include "geom/warp/warp.hpp"
#include "raster/surface.hpp"

namespace ostrel::doc {

struct EmbeddedSource {
  std::string file_name;
  SharedBytes blob;  // the file's bytes, never changed in place
  friend bool operator==(const EmbeddedSource&, const EmbeddedSource&) = default;
};

struct LinkedSource {
  std::string path;
  friend bool operator==(const LinkedSource&, const LinkedSource&) = default;
};

using SmartSource = std::variant<EmbeddedSource, LinkedSource>;

struct SmartObject {
  SmartContentsId contents_id;
  SmartSource source;
  geom::Affine transform;
  std::vector<SmartFilter> smart_filters;
  std::optional<raster::Surface> cache;  // the rendered contents
  std::optional<SharedBytes> psd_raw;
  bool filters_enabled = true;
  std::optional<LayerMask> filter_mask;
  std::optional<geom::warp::Warp> warp;
  std::optional<mode::StackMode> stack_mode;
  std::optional<std::array<double, 9>> perspective;

  // Fresh contents id, the given source, placement and rendering; no filters, no mask, no warp,
  // no stack mode, no perspective.
  SmartObject(SmartSource source, const geom::Affine& transform,
              std::optional<raster::Surface> cache);

  friend bool operator==(const SmartObject&, const SmartObject&) = default;
};

}  // namespace ostrel::doc
