// Native Lab compositing: plain Lab stacks (Lab pixel layers in Normal mode, groups that flatten
// away, adjustments with an operation on stored Lab values) composited directly in stored Lab
// values, as the native ink stack does for CMYK.
#pragma once

#include <optional>

#include "compose/buffer.hpp"
#include "compose/native.hpp"
#include "doc/document.hpp"
#include "raster/surface.hpp"

namespace ostrel::compose::native_lab {

struct LabStack {
  std::vector<native::Item> items;
  bool quantise = false;
  float quantum = 255.0f;

  // None unless the document is Lab and its stack qualifies.
  static std::optional<LabStack> make(const doc::Document& doc);
  // Composites over `rect` into `pixels` (L, a, b, alpha), starting from the neutral
  // transparent pixel (0, 128/255, 128/255, 0).
  void composite(const Rect& rect, std::vector<Rgba>& pixels, std::vector<float>& samples,
                 std::vector<float>& mask_values) const;
};

std::optional<Buffer> render_lab(const doc::Document& doc, const Rect& rect, std::int32_t rows);
std::optional<raster::Surface> flatten_lab(const doc::Document& doc, const Rect& rect,
                                           const color::PixelFormat& format, bool white);

}  // namespace ostrel::compose::native_lab
