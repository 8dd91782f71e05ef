// Web slices: the stored slices of a document, the automatic slices that fill what they leave
// uncovered, the visible part of each stored slice and the resolved, numbered and named list that
// always tiles the canvas.
//
// Nothing here fails on document contents: empty, inverted or off-canvas rectangles, duplicate
// ids and overlapping slices are all handled by the rules of the functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/schema.hpp"
#include "doc/ids.hpp"
#include "geom/rect.hpp"

namespace ostrel::doc::slices {

enum class SliceOrigin : std::uint8_t { Auto, Layer, User };

constexpr auto json_schema(std::type_identity<SliceOrigin>) {
  using base::json::enumeration;
  return enumeration<SliceOrigin>(
      "SliceOrigin",
      {{SliceOrigin::Auto, "auto"}, {SliceOrigin::Layer, "layer"}, {SliceOrigin::User, "user"}});
}

// Identifier and PSD code of an origin (the code is the declaration position).
constexpr std::string_view id(SliceOrigin origin) { return base::json::name_of(origin); }
constexpr std::uint32_t code(SliceOrigin origin) { return static_cast<std::uint32_t>(origin); }

enum class SliceKind : std::uint8_t { Image, NoImage, Table };

constexpr auto json_schema(std::type_identity<SliceKind>) {
  using base::json::enumeration;
  return enumeration<SliceKind>("SliceKind", {{SliceKind::Image, "image", {}, "1"},
                                              {SliceKind::NoImage, "noImage", {}, "0"},
                                              {SliceKind::Table, "table", {}, "2"}});
}

constexpr std::string_view id(SliceKind kind) { return base::json::name_of(kind); }
// PSD code: image 1, no image 0, table 2.
constexpr std::uint32_t code(SliceKind kind) {
  switch (kind) {
    case SliceKind::NoImage:
      return 0;
    case SliceKind::Table:
      return 2;
    case SliceKind::Image:
      break;
  }
  return 1;
}
// "image" or "img", "noImage", "no-image" or "none", "table"; exact case.
std::optional<SliceKind> slice_kind_from_id(std::string_view text);
// 0 no image, 2 table, any other code image.
SliceKind slice_kind_from_code(std::uint32_t code);

struct Slice {
  std::uint32_t id = 0;
  std::uint32_t group_id = 0;
  SliceOrigin origin = SliceOrigin::User;
  std::optional<LayerId> layer;  // the layer a layer-based slice follows
  std::string name;              // empty: named like an automatic slice
  geom::Rect rect;
  SliceKind kind = SliceKind::Image;
  std::string url;
  std::string target;
  std::string message;
  std::string alt;
  bool cell_text_is_html = false;
  std::string cell_text;
  std::uint32_t horizontal_align = 0;
  std::uint32_t vertical_align = 0;
  std::optional<std::array<std::uint8_t, 4>> background;  // alpha, red, green, blue
  std::array<std::int32_t, 4> outsets{};                  // top, left, bottom, right

  friend bool operator==(const Slice&, const Slice&) = default;
};

constexpr auto json_schema(std::type_identity<Slice>) {
  using namespace base::json;
  return record<Slice>(
      "Slice", field("id", &Slice::id).or_default(),
      field("groupId", &Slice::group_id).or_default(), field("origin", &Slice::origin).or_default(),
      field("layer", &Slice::layer), field("name", &Slice::name).or_default(),
      field("rect", &Slice::rect).or_default(), field("kind", &Slice::kind).or_default(),
      field("url", &Slice::url).or_default(), field("target", &Slice::target).or_default(),
      field("message", &Slice::message).or_default(), field("alt", &Slice::alt).or_default(),
      field("cellTextIsHtml", &Slice::cell_text_is_html).or_default(),
      field("cellText", &Slice::cell_text).or_default(),
      field("horizontalAlign", &Slice::horizontal_align).or_default(),
      field("verticalAlign", &Slice::vertical_align).or_default(),
      field("background", &Slice::background), field("outsets", &Slice::outsets).or_default());
}

struct Slices {
  std::string group_name;
  std::vector<Slice> list;  // bottom first: a later slice lies above earlier ones

  // 1 for no slices, else the largest id plus one; none when that would pass 2^32 - 1.
  std::optional<std::uint32_t> next_id() const;
  // The first slice with this id, for changing.
  Slice* get_mut(std::uint32_t slice_id);
  bool is_empty() const { return list.empty(); }

  friend bool operator==(const Slices&, const Slices&) = default;
};

constexpr auto json_schema(std::type_identity<Slices>) {
  using namespace base::json;
  return record<Slices>("Slices", field("groupName", &Slices::group_name).or_default(),
                        field("list", &Slices::list).or_default());
}

struct ResolvedSlice {
  std::string name;
  std::optional<std::uint32_t> id;  // the stored slice's id; none for an automatic slice
  std::size_t number = 0;           // 1-based position in the resolved order
  geom::Rect rect;                  // inside the canvas, never empty
  SliceOrigin origin = SliceOrigin::Auto;
  SliceKind kind = SliceKind::Image;

  friend bool operator==(const ResolvedSlice&, const ResolvedSlice&) = default;
};

// Rectangles tiling the part of `bounds` that no rectangle of `occupied` covers: bands between
// the row cuts, runs of uncovered columns, runs with the same edges merged downwards. Top band
// first, left to right.
std::vector<geom::Rect> auto_slices(const geom::Rect& bounds,
                                    const std::vector<geom::Rect>& occupied);

// For each stored slice in order, its pieces inside `bounds` that no later slice covers, as
// (index of the slice, piece).
std::vector<std::pair<std::size_t, geom::Rect>> visible(const std::vector<Slice>& slices,
                                                        const geom::Rect& bounds);

// The text automatic slice names are built from: the document name without its last extension,
// every character other than a Unicode letter, digit or hyphen replaced by "_"; "Untitled" when
// that leaves nothing.
std::string base_name(std::string_view document_name);

// Every slice of a canvas: visible pieces of stored slices and automatic slices, sorted by top
// then left edge, numbered from 1 and named.
std::vector<ResolvedSlice> resolve(std::string_view document_name, const geom::Rect& bounds,
                                   const std::vector<Slice>& slices);

}  // namespace ostrel::doc::slices
