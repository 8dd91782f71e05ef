// The document record: one open image with its size, mode, depth, resolution, profile, layer tree,
// channels and every document-level record, and the queries and edits of its layer tree.
//
// The engine holds documents as shared immutable snapshots (`DocumentRef`); an edit copies the
// snapshot, changes the copy and publishes it. Copying shares every tile and byte buffer, so it
// costs in proportion to records and layers, never to pixels. Equality compares every field
// (floats by IEEE equality, shared buffers short-cutting on the same buffer) and is what views use
// to decide whether anything changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "color/color.hpp"
#include "color/format.hpp"
#include "doc/alpha_channel.hpp"
#include "doc/analysis/measurement.hpp"
#include "doc/analysis/note.hpp"
#include "doc/comps/layer_comp.hpp"
#include "doc/effects/light.hpp"
#include "doc/error.hpp"
#include "doc/file_encoding.hpp"
#include "doc/guides.hpp"
#include "doc/ids.hpp"
#include "doc/layer.hpp"
#include "doc/locks.hpp"
#include "doc/metadata.hpp"
#include "doc/mode/color_table.hpp"
#include "doc/mode/duotone.hpp"
#include "doc/pattern/pattern.hpp"
#include "doc/shared_bytes.hpp"
#include "doc/slices/slices.hpp"
#include "doc/text/text_styles.hpp"
#include "doc/tree_walk.hpp"
#include "doc/variables/variables.hpp"
#include "doc/vector/mask.hpp"
#include "doc/vector/named_path.hpp"
#include "doc/vector/path.hpp"
#include "doc/video/timeline.hpp"
#include "geom/rect.hpp"
#include "raster/surface.hpp"

namespace ostrel::doc {

// The deepest group nesting a document read from outside may have. The tree's own operations
// (walks, searches, copies, comparisons, destruction) handle any depth; readers refuse deeper
// trees with `check_group_depth` so that later stages may recurse once per level.
inline constexpr std::size_t MAX_READ_GROUP_DEPTH = 256;

struct Document {
  DocId id;
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float resolution = 72.0f;  // pixels per inch
  color::ColorMode mode = color::ColorMode::Rgb;
  color::SampleType depth = color::SampleType::U8;
  std::optional<SharedBytes> icc_profile;
  std::vector<Layer> layers;  // root list, bottom first
  std::vector<AlphaChannel> channels;
  Guides guides;
  std::array<double, 2> ruler_origin{};
  std::optional<raster::Surface> selection;
  Metadata metadata;
  effects::GlobalLight global_light;
  std::vector<vector::NamedPath> paths;  // the saved paths, in panel order
  std::optional<vector::Path> work_path;
  std::optional<vector::ClippingPath> clipping_path;
  std::optional<AlphaChannel> quick_mask;
  bool quick_mask_unselected = false;
  std::vector<pattern::Pattern> patterns;
  std::optional<mode::ColorTable> color_table;
  std::optional<mode::Duotone> duotone;
  std::vector<comps::LayerComp> layer_comps;
  std::optional<std::uint32_t> last_applied_comp;
  std::optional<comps::LayerComp> last_document_state;
  analysis::Measurement measurement;
  std::vector<analysis::Note> notes;
  text_styles::TextStyles text_styles;
  slices::Slices slices;
  variables::Variables variables;
  std::optional<video::Timeline> timeline;
  FileEncoding file_encoding;

  // A fresh id, the given name, size, mode and depth, and every other field empty or default.
  // Any size is accepted, 0 included.
  Document(std::string name, std::uint32_t width, std::uint32_t height, color::ColorMode mode,
           color::SampleType depth);
  // The same, with one layer: a "Background" pixel layer with transparency and position locked,
  // filled over the canvas with `background` passed through RGB.
  static Document with_background(std::string name, std::uint32_t width, std::uint32_t height,
                                  color::ColorMode mode, color::SampleType depth,
                                  const color::Color& background);

  // ---- tree queries ----
  // Every layer in walk order with its path and depth.
  Walk walk() const;
  // The first layer with the id in walk order; its children are not searched.
  const Layer* layer(LayerId id) const;
  Layer* layer_mut(LayerId id);
  std::optional<LayerPath> path_of(LayerId id) const;
  // The layer at an index path; nothing for the empty path or one that leads nowhere.
  const Layer* layer_at(const LayerPath& path) const;
  Layer* layer_at_mut(const LayerPath& path);
  // The id of the last root layer.
  std::optional<LayerId> top_layer() const;
  // Layers in the whole tree, groups and descendants included.
  std::size_t layer_count() const;
  // The largest number of groups enclosing any layer.
  std::size_t max_group_depth() const;

  // ---- tree edits (on an editable copy) ----
  // Inserts directly above `above` in its own list (never inside it); on top of the root list
  // when `above` is absent or unknown. Returns the inserted layer's id.
  LayerId insert_above(std::optional<LayerId> above, Layer layer);
  // Removes the layer with its subtree and hands it back.
  std::optional<Layer> remove(LayerId id);
  // Moves the layer by `step` places within its own list; false, changing nothing, when the
  // target place does not exist.
  bool shift(LayerId id, std::int32_t step);

  // ---- canvas and storage ----
  geom::Rect bounds() const { return geom::Rect::from_size(width, height); }
  color::PixelFormat pixel_format() const { return pixel_format_for(mode, depth); }
  // Layer pixels of a mode are stored as Grayscale (Bitmap, Grayscale, Duotone), Rgb (Indexed,
  // Rgb, Multichannel), Cmyk or Lab, at the depth given, with alpha.
  static color::PixelFormat pixel_format_for(color::ColorMode mode, color::SampleType depth);

  // ---- background, locks and visibility ----
  // The bottom root layer when it has background traits.
  bool is_background(LayerId id) const;
  Layer* background_mut();
  // The union of the layer's own locks and those of every enclosing group.
  Locks effective_locks(LayerId id) const;
  Locks locks_at(const LayerPath& path) const;
  // Whether the layer and every enclosing group are visible (true for the empty path).
  bool shown_at(const LayerPath& path) const;

  // ---- names and link groups ----
  // "base n" for the smallest n from 1 that no layer is named.
  std::string next_layer_name(std::string_view base) const;
  // The name of a copy of a layer named `name`: its base (without a " copy" or " copy n" suffix)
  // with " copy", or " copy n" from 2 when that is taken.
  std::string copy_name(std::string_view name) const;
  // A link-group number no layer uses; none only when every number is used.
  std::optional<std::uint64_t> unused_link_group() const;

  friend bool operator==(const Document&, const Document&) = default;
};

using DocumentRef = std::shared_ptr<const Document>;

// Refuses a document whose groups nest deeper than `MAX_READ_GROUP_DEPTH`.
std::expected<void, Error> check_group_depth(const Document& document);

}  // namespace ostrel::doc
