// Adjustments on a document's own channels: brightness/contrast, invert, posterize, threshold and
// gradient map on the Lab lightness; brightness/contrast, colour balance, hue/saturation, invert,
// posterize and threshold on CMYK inks; the legacy brightness/contrast formula, the RGB threshold
// test, and the operations the native Lab and ink compositors apply to stored channel values.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "color/convert.hpp"
#include "color/format.hpp"
#include "compose/adjust/region.hpp"
#include "compose/adjust/tone.hpp"
#include "doc/adjust/adjustment.hpp"

namespace ostrel::compose::adjust::channels {

using Depth = std::optional<ostrel::color::SampleType>;
using Cmyk = ostrel::color::convert::Cmyk;
using Lab3 = std::array<float, 3>;  // L / 100, (a + 128) / 255, (b + 128) / 255

bool lab_channel_adjustment(const doc::adjust::Adjustment& adjustment);
bool cmyk_channel_adjustment(const doc::adjust::Adjustment& adjustment);
bool cmy_adjustment(const doc::adjust::Adjustment& adjustment);
bool stored_channel_adjustment(const doc::adjust::Adjustment& adjustment);

Lab3 lab_norm(Rgb rgb);
Rgb lab_denorm(Lab3 lab);

struct LegacyBc {
  float pre = 0;
  float pivot = 128.0f / 255.0f;
  float gain = 1;
  float post = 0;
};

// Brightness in -150..150 and contrast in -100..100 (contrast clamped to -100..99).
LegacyBc legacy_brightness_contrast(float brightness, float contrast);
// The float-document form: pivot 127/255 and no clamping.
LegacyBc legacy_brightness_contrast_hdr(float brightness, float contrast);
float legacy_brightness_contrast_at(const LegacyBc& p, float v);
float legacy_brightness_contrast_hdr_at(const LegacyBc& p, float v);

// A tone table over ink brightness (the light value 1 - ink).
tone::Table ink_brightness_contrast_lut(bool legacy, float brightness, float contrast);
float ink_through(std::span<const float> table, float ink);
// Light of up to four inks: (1 - C)(1 - K), (1 - M)(1 - K), (1 - Y)(1 - K), inks clamped.
Rgb ink_luma(std::span<const float> inks);

bool threshold_white(Rgb rgb, Depth depth, float level);

// Invert, posterize or threshold on the stored values of one pixel (Lab: the normalised triple;
// ink modes: the inks); other kinds leave them unchanged.
void stored_channels(const doc::adjust::Adjustment& adjustment, ostrel::color::ColorMode mode,
                     Depth depth, std::span<float> values);

void apply_lab(const doc::adjust::Adjustment& adjustment, PixelRegion region, Depth depth);
// Colour balance or hue/saturation on the cyan, magenta and yellow of each entry as if they
// were RGB; black is kept.
void apply_cmy(const doc::adjust::Adjustment& adjustment, std::span<Cmyk> inks);

using LabOp = std::function<void(Lab3&)>;
// The operation on one stored Lab triple, or none for kinds without a Lab form.
std::optional<LabOp> lab_stored_op(const doc::adjust::Adjustment& adjustment, Depth depth);

}  // namespace ostrel::compose::adjust::channels
