// Hue/saturation with edited hue ranges.
#include "compose/adjust/hue_ranges.hpp"

#include <algorithm>
#include <cstdint>

#include "compose/adjust/rows_avx2.hpp"

namespace ostrel::compose::adjust::color {

HueRangePass HueRangePass::make(const doc::adjust::HueSaturation& hs, Depth depth) {
  HueTables t = hue_range_tables(hs.ranges);
  HueRangePass pass;
  const std::size_t size = t[0].size();
  pass.tables.resize(size);
  for (std::size_t i = 0; i < size; ++i) {
    pass.tables[i] = {t[0][i], t[1][i], t[2][i]};
  }
  pass.hue = hs.hue;
  pass.master_sat = hs.saturation / 100.0f;
  pass.master_light = hs.lightness / 100.0f;
  pass.light = std::clamp(hs.lightness / 100.0f, -1.0f, 1.0f);
  pass.colorize = hs.colorize;
  pass.depth = depth;
  return pass;
}

Rgb HueRangePass::at(Rgb rgb) const {
  const std::array<float, 3>* t = tables.data();
  const float last = static_cast<float>(tables.size() - 1);
  const std::size_t top = tables.size() - 1;
  // One table position for all three tables, as the clamped lookup would find it.
  Hsl hsl = rgb_to_hsl(rgb);
  float h = hsl.h > 0.0f ? (hsl.h < 1.0f ? hsl.h : 1.0f) : 0.0f;
  float x = h * last;
  auto i = static_cast<std::size_t>(static_cast<std::int64_t>(x));
  std::size_t j = i < top ? i + 1 : top;
  float f = x - static_cast<float>(i);
  const auto& a = t[i];
  const auto& b = t[j];
  float dh = (1.0f - f) * a[0] + f * b[0];
  float ds = (1.0f - f) * a[1] + f * b[1];
  float dl = (1.0f - f) * a[2] + f * b[2];
  if (hsl.h != hsl.h) {
    dh = ds = dl = hsl.h;
  }
  float sat = std::clamp(ds + master_sat, -1.0f, 1.0f);
  sat = colorize_saturation(colorize, depth, sat, master_light);
  // Without colorizing and at lightness 0 the lightened colour is the colour itself.
  bool unlit = !colorize && light == 0.0f;
  Rgb c = unlit ? hue_saturation_lit(rgb, hsl, depth, dh + hue, sat)
                : hue_saturation_in(rgb, colorize, depth, dh + hue, sat, light);
  return range_lightness(c, dl);
}

void hue_ranges_rows(const HueRangePass& pass, std::span<Rgba> px) {
  if (rows::has_avx2() && rows::hue_ranges_avx2_fits(pass)) {
    rows::hue_ranges_avx2(pass, px);
    return;
  }
  for (Rgba& p : px) {
    if (adjusts(p)) {
      Rgb out = pass.at({p[0], p[1], p[2]});
      p[0] = out[0];
      p[1] = out[1];
      p[2] = out[2];
    }
  }
}

}  // namespace ostrel::compose::adjust::color
