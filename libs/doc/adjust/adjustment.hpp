// The adjustment record: which of the seventeen adjustment kinds a layer applies and that kind's
// settings, saved externally tagged ({"Levels": {...}}, the field-less kind as "Invert").
//
// The record keeps what it is given: no field is clamped or checked when it is built or read. The
// helpers at the end give consumers the values they may index with (a usable posterize level
// count, a lookup table whose length fits its size).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/codec.hpp"
#include "doc/adjust/hue_range.hpp"
#include "doc/adjust/lookup.hpp"
#include "doc/adjust/payload.hpp"
#include "doc/adjust/tone.hpp"
#include "doc/shared_bytes.hpp"

namespace ostrel::doc::adjust {

// Red, green, blue, each 0..1.
using Rgb = std::array<float, 3>;
// Location 0..1 and colour.
using GradientMapStop = std::pair<float, Rgb>;

struct BrightnessContrast {
  float brightness = 0;  // -150..150
  float contrast = 0;    // -50..100; -100..100 when legacy
  bool legacy = false;
  friend bool operator==(const BrightnessContrast&, const BrightnessContrast&) = default;
};

struct Levels {
  LevelsChannel master;
  std::array<LevelsChannel, 3> per_channel;  // the three colour channels of `space`
  ToneSpace space = ToneSpace::Rgb;
  LevelsChannel black;  // used in the Cmyk space
  friend bool operator==(const Levels&, const Levels&) = default;
};

struct Curves {
  std::vector<CurvePoint> master;
  std::array<std::vector<CurvePoint>, 3> per_channel;
  ToneSpace space = ToneSpace::Rgb;
  std::vector<CurvePoint> black;  // used in the Cmyk space; empty is the identity
  bool pencil = false;            // drawn freehand rather than placed as points
  friend bool operator==(const Curves&, const Curves&) = default;
};

struct Exposure {
  float exposure = 0;  // stops
  float offset = 0;
  float gamma = 1;
  friend bool operator==(const Exposure&, const Exposure&) = default;
};

struct Vibrance {
  float vibrance = 0;
  float saturation = 0;
  friend bool operator==(const Vibrance&, const Vibrance&) = default;
};

struct HueSaturation {
  float hue = 0;  // shift in degrees; with colorize the colorizing hue 0..360
  float saturation = 0;
  float lightness = 0;
  bool colorize = false;
  std::array<HueRange, 6> ranges = default_hue_ranges();
  friend bool operator==(const HueSaturation&, const HueSaturation&) = default;
};

struct ColorBalance {
  std::array<float, 3> shadows{};  // cyan-red, magenta-green, yellow-blue, -100..100
  std::array<float, 3> midtones{};
  std::array<float, 3> highlights{};
  bool preserve_luminosity = false;
  friend bool operator==(const ColorBalance&, const ColorBalance&) = default;
};

struct BlackWhite {
  std::array<float, 6> weights{};  // reds .. magentas, per cent
  std::optional<Rgb> tint;
  friend bool operator==(const BlackWhite&, const BlackWhite&) = default;
};

struct PhotoFilter {
  Rgb color{};
  float density = 0;  // fraction
  bool preserve_luminosity = false;
  friend bool operator==(const PhotoFilter&, const PhotoFilter&) = default;
};

struct ChannelMixer {
  // One row per output red, green, blue: red, green, blue contributions and a constant.
  std::array<std::array<float, 4>, 3> matrix{};
  bool monochrome = false;  // grey from row 0
  friend bool operator==(const ChannelMixer&, const ChannelMixer&) = default;
};

struct ColorLookup {
  std::string name;
  std::optional<LutSamples> lut;  // 3 x size^3 samples when it fits `size`
  std::uint32_t size = 0;
  bool tetrahedral = false;
  bool dither = false;
  std::optional<LutSource> source;
  friend bool operator==(const ColorLookup&, const ColorLookup&) = default;
};

struct Invert {
  friend bool operator==(const Invert&, const Invert&) = default;
};

struct Posterize {
  std::uint32_t levels = 4;  // per channel, usually 2..255
  friend bool operator==(const Posterize&, const Posterize&) = default;
};

struct Threshold {
  float level = 0.5f;  // fraction of full scale
  friend bool operator==(const Threshold&, const Threshold&) = default;
};

struct GradientMap {
  std::vector<GradientMapStop> stops;
  bool reverse = false;
  bool dither = false;
  friend bool operator==(const GradientMap&, const GradientMap&) = default;
};

struct SelectiveColor {
  bool relative = false;
  // Reds, yellows, greens, cyans, blues, magentas, whites, neutrals, blacks: cyan, magenta,
  // yellow and black change in per cent.
  std::array<std::array<float, 4>, 9> adjustments{};
  friend bool operator==(const SelectiveColor&, const SelectiveColor&) = default;
};

// A PSD adjustment block that is kept, not applied.
struct Unsupported {
  std::string psd_key;
  SharedBytes raw;
  friend bool operator==(const Unsupported&, const Unsupported&) = default;
};

using AdjustmentKind =
    std::variant<BrightnessContrast, Levels, Curves, Exposure, Vibrance, HueSaturation,
                 ColorBalance, BlackWhite, PhotoFilter, ChannelMixer, ColorLookup, Invert,
                 Posterize, Threshold, GradientMap, SelectiveColor, Unsupported>;

struct Adjustment {
  AdjustmentKind value;

  // The display label of the kind: "Brightness/Contrast" ... "Selective Color", "Adjustment".
  std::string_view label() const;

  friend bool operator==(const Adjustment&, const Adjustment&) = default;
};

// The label of the kind at `index` in the variant order; "Adjustment" beyond it.
std::string_view adjustment_label(std::size_t index);

// Posterize levels as the renderer uses them: brought into 2..255.
std::uint32_t posterize_levels(const Posterize& posterize);

// The first 3 x size^3 samples of the table, or none when the size gives no count or the table
// is missing or shorter.
std::optional<std::span<const float>> lookup_table(const ColorLookup& lookup);

// Each kind's fields stand inline under its name.
constexpr auto json_schema(std::type_identity<BrightnessContrast>) {
  using namespace base::json;
  using T = BrightnessContrast;
  return struct_variant<T>("Adjustment::BrightnessContrast", field("brightness", &T::brightness),
                           field("contrast", &T::contrast), field("legacy", &T::legacy));
}

constexpr auto json_schema(std::type_identity<Levels>) {
  using namespace base::json;
  using T = Levels;
  return struct_variant<T>(
      "Adjustment::Levels", field("master", &T::master), field("per_channel", &T::per_channel),
      field("space", &T::space).or_default(), field("black", &T::black).or_default());
}

constexpr auto json_schema(std::type_identity<Curves>) {
  using namespace base::json;
  using T = Curves;
  return struct_variant<T>(
      "Adjustment::Curves", field("master", &T::master), field("per_channel", &T::per_channel),
      field("space", &T::space).or_default(), field("black", &T::black).or_default(),
      field("pencil", &T::pencil).or_default());
}

constexpr auto json_schema(std::type_identity<Exposure>) {
  using namespace base::json;
  using T = Exposure;
  return struct_variant<T>("Adjustment::Exposure", field("exposure", &T::exposure),
                           field("offset", &T::offset), field("gamma", &T::gamma));
}

constexpr auto json_schema(std::type_identity<Vibrance>) {
  using namespace base::json;
  using T = Vibrance;
  return struct_variant<T>("Adjustment::Vibrance", field("vibrance", &T::vibrance),
                           field("saturation", &T::saturation));
}

constexpr auto json_schema(std::type_identity<HueSaturation>) {
  using namespace base::json;
  using T = HueSaturation;
  return struct_variant<T>("Adjustment::HueSaturation", field("hue", &T::hue),
                           field("saturation", &T::saturation), field("lightness", &T::lightness),
                           field("colorize", &T::colorize),
                           field("ranges", &T::ranges).or_default());
}

constexpr auto json_schema(std::type_identity<ColorBalance>) {
  using namespace base::json;
  using T = ColorBalance;
  return struct_variant<T>("Adjustment::ColorBalance", field("shadows", &T::shadows),
                           field("midtones", &T::midtones), field("highlights", &T::highlights),
                           field("preserve_luminosity", &T::preserve_luminosity));
}

constexpr auto json_schema(std::type_identity<BlackWhite>) {
  using namespace base::json;
  using T = BlackWhite;
  return struct_variant<T>("Adjustment::BlackWhite", field("weights", &T::weights),
                           field("tint", &T::tint));
}

constexpr auto json_schema(std::type_identity<PhotoFilter>) {
  using namespace base::json;
  using T = PhotoFilter;
  return struct_variant<T>("Adjustment::PhotoFilter", field("color", &T::color),
                           field("density", &T::density),
                           field("preserve_luminosity", &T::preserve_luminosity));
}

constexpr auto json_schema(std::type_identity<ChannelMixer>) {
  using namespace base::json;
  using T = ChannelMixer;
  return struct_variant<T>("Adjustment::ChannelMixer", field("matrix", &T::matrix),
                           field("monochrome", &T::monochrome));
}

constexpr auto json_schema(std::type_identity<ColorLookup>) {
  using namespace base::json;
  using T = ColorLookup;
  return struct_variant<T>(
      "Adjustment::ColorLookup", field("name", &T::name), field("lut", &T::lut),
      field("size", &T::size), field("tetrahedral", &T::tetrahedral).or_default(),
      field("dither", &T::dither).or_default(), field("source", &T::source).skip_if_empty());
}

constexpr auto json_schema(std::type_identity<Posterize>) {
  using namespace base::json;
  return struct_variant<Posterize>("Adjustment::Posterize", field("levels", &Posterize::levels));
}

constexpr auto json_schema(std::type_identity<Threshold>) {
  using namespace base::json;
  return struct_variant<Threshold>("Adjustment::Threshold", field("level", &Threshold::level));
}

constexpr auto json_schema(std::type_identity<GradientMap>) {
  using namespace base::json;
  using T = GradientMap;
  return struct_variant<T>("Adjustment::GradientMap", field("stops", &T::stops),
                           field("reverse", &T::reverse), field("dither", &T::dither).or_default());
}

constexpr auto json_schema(std::type_identity<SelectiveColor>) {
  using namespace base::json;
  using T = SelectiveColor;
  return struct_variant<T>("Adjustment::SelectiveColor", field("relative", &T::relative),
                           field("adjustments", &T::adjustments));
}

constexpr auto json_schema(std::type_identity<Unsupported>) {
  using namespace base::json;
  using T = Unsupported;
  return struct_variant<T>("Adjustment::Unsupported", field("psd_key", &T::psd_key),
                           field("raw", &T::raw));
}

constexpr auto json_schema(std::type_identity<AdjustmentKind>) {
  return base::json::variant<AdjustmentKind>(
      "Adjustment", "BrightnessContrast", "Levels", "Curves", "Exposure", "Vibrance",
      "HueSaturation", "ColorBalance", "BlackWhite", "PhotoFilter", "ChannelMixer", "ColorLookup",
      "Invert", "Posterize", "Threshold", "GradientMap", "SelectiveColor", "Unsupported");
}

}  // namespace ostrel::doc::adjust

namespace ostrel::base::json {

template <>
struct Codec<doc::adjust::Adjustment> {
  static constexpr bool defined = true;
  template <class S>
  static bool save(S& sink, const doc::adjust::Adjustment& a) {
    return json::save(sink, a.value);
  }
  template <class J>
  static Status read(const J& json, doc::adjust::Adjustment& out) {
    return json::read(json, out.value);
  }
};

}  // namespace ostrel::base::json
