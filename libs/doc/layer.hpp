// The layer record: one node of a document's tree with its identity, appearance, locks, label,
// masks, blending options, typed content and carried data.
//
// A group's content owns its children by value, so the tree is lists of layers all the way down.
// Copying a layer copies every field and its whole subtree, but surfaces share their tiles and
// byte buffers are shared: a copy costs in proportion to records, never to pixels. A copy keeps
// every id; `reassign_ids` (or `duplicate`) gives fresh ones.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "color/blend_mode.hpp"
#include "color/format.hpp"
#include "doc/adjust/adjustment.hpp"
#include "doc/advanced/advanced.hpp"
#include "doc/blend_if/blend_if.hpp"
#include "doc/comps/artboard.hpp"
#include "doc/effects/layer_style.hpp"
#include "doc/fill.hpp"
#include "doc/ids.hpp"
#include "doc/layer_mask.hpp"
#include "doc/locks.hpp"
#include "doc/shared_bytes.hpp"
#include "doc/smart_object.hpp"
#include "doc/text_layer.hpp"
#include "doc/vector/mask.hpp"
#include "doc/vector/shape_layer.hpp"
#include "doc/vector/stroke.hpp"
#include "doc/video/video_data.hpp"
#include "raster/surface.hpp"

namespace ostrel::doc {

struct Layer;

struct Group {
  std::vector<Layer> children;  // bottom first
  bool expanded = true;
  std::optional<comps::Artboard> artboard;          // present: the group is an artboard
  std::optional<vector::ShapeStroke> frame_stroke;  // the stroke of a frame group

  Group();
  explicit Group(std::vector<Layer> children);
  Group(const Group& other);
  Group(Group&& other) noexcept;
  Group& operator=(const Group& other);
  Group& operator=(Group&& other) noexcept;
  // Destroys the subtree without recursing once per level, so no nesting depth can exhaust the
  // stack.
  ~Group();

  friend bool operator==(const Group& a, const Group& b);
};

// The kind of a content, numbered as the content's alternatives.
enum class ContentKind : std::uint8_t { Pixel, Group, Adjustment, Fill, Type, Shape, SmartObject };

// What a layer is. The kind changes only by replacing the whole content.
struct LayerContent {
  std::variant<raster::Surface, Group, adjust::Adjustment, Fill, TextLayer, vector::ShapeLayer,
               SmartObject>
      value;

  ContentKind kind() const;
  // "Pixel", "Group", "Adjustment", "Fill", "Type", "Shape", "Smart Object".
  std::string_view kind_name() const;
  // "an" before an adjustment, "a" before every other kind.
  std::string_view article() const;

  friend bool operator==(const LayerContent&, const LayerContent&) = default;
};

// A rendering of a fill kept for reuse. It is current only while `fill` equals the fill of the
// layer holding it; commands may drop every fill cache of a document at any time.
struct FillCache {
  Fill fill;
  raster::Surface surface;
  friend bool operator==(const FillCache&, const FillCache&) = default;
};

// One tagged PSD layer block kept with a layer.
struct PsdBlock {
  std::array<std::uint8_t, 4> key{};
  SharedBytes data;
  friend bool operator==(const PsdBlock&, const PsdBlock&) = default;
};

// Fields are laid out with the content first and the id right after it, on a cache-line boundary:
// the content's kind (stored at the end of the content) and the id then share one line, so a
// search by id reads one line per layer. Equality compares in the declared order of the record.
struct alignas(64) Layer {
  LayerContent content;
  LayerId id;
  std::string name;
  bool visible = true;
  Locks locks;
  color::blend::BlendMode blend = color::blend::BlendMode::Normal;
  float opacity = 1.0f;
  float fill_opacity = 1.0f;
  bool clipped = false;  // clipped to the nearest unclipped layer below it in the same list
  std::optional<LayerMask> mask;
  std::optional<vector::VectorMask> vector_mask;
  Effects effects;
  LabelColor label = LabelColor::None;
  std::vector<PsdBlock> psd_blocks;
  std::optional<std::uint32_t> psd_id;
  std::optional<FillCache> fill_cache;
  std::optional<std::uint64_t> link_group;
  std::uint32_t excluded_channels = 0;  // bit n excludes colour channel n from blending
  blend_if::BlendIf blend_if;
  advanced::AdvancedBlending advanced;
  std::optional<video::VideoData> video;
  std::optional<SharedText> xmp;

  // A fresh id and the defaults of a new layer around the given content.
  Layer(std::string name, LayerContent content);
  // A pass-through group holding `children` (moved in, order kept).
  static Layer group(std::string name, std::vector<Layer> children);
  // A pixel layer with an empty surface of `format` (every default byte zero).
  static Layer raster(std::string name, const color::PixelFormat& format);

  bool is_group() const { return std::holds_alternative<Group>(content.value); }
  // The children of a group; null for any other layer.
  const std::vector<Layer>* children() const {
    const auto* group = std::get_if<Group>(&content.value);
    return group ? &group->children : nullptr;
  }
  std::vector<Layer>* children_mut() {
    auto* group = std::get_if<Group>(&content.value);
    return group ? &group->children : nullptr;
  }
  // The raster of a pixel layer, or the cached raster of a type, shape or smart-object layer.
  // Never the fill cache: a fill layer has no raster of its own.
  const raster::Surface* surface() const;
  // The surface of a pixel layer only; cached rasters are never handed out for editing.
  raster::Surface* surface_mut();
  // The cached raster of a type, shape or smart-object layer, for code that rebuilds it whole
  // (never the pixels of a pixel layer, never the fill cache).
  raster::Surface* cached_raster_mut();
  // A pixel layer with transparency and position locked that is not clipped.
  bool has_background_traits() const;
  // The artboard of a group holding one.
  const comps::Artboard* artboard() const;
  comps::Artboard* artboard_mut();

  // Fresh ids for this layer and its whole subtree (parents before children), PSD ids cleared.
  void reassign_ids();
  // A copy of the layer and its subtree, sharing tiles and buffers, with fresh ids.
  Layer duplicate() const;

  friend bool operator==(const Layer& a, const Layer& b);
};

}  // namespace ostrel::doc
