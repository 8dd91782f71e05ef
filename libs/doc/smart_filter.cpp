// Smart filter equality and the filter-command allow-list applied to loaded filter lists.
#include "doc/smart_filter.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/json/writer.hpp"

namespace ostrel::doc {
namespace {

constexpr std::string_view BUILTIN_IDS[] = {
    "filter.adaptiveWideAngle",
    "filter.blur.average",
    "filter.blur.blur",
    "filter.blur.blurMore",
    "filter.blur.boxBlur",
    "filter.blur.gaussianBlur",
    "filter.blur.lensBlur",
    "filter.blur.motionBlur",
    "filter.blur.radialBlur",
    "filter.blur.shapeBlur",
    "filter.blur.smartBlur",
    "filter.blur.surfaceBlur",
    "filter.blurGallery.fieldBlur",
    "filter.blurGallery.irisBlur",
    "filter.blurGallery.pathBlur",
    "filter.blurGallery.spinBlur",
    "filter.blurGallery.tiltShift",
    "filter.cameraRaw",
    "filter.distort.displace",
    "filter.distort.pinch",
    "filter.distort.polarCoordinates",
    "filter.distort.ripple",
    "filter.distort.shear",
    "filter.distort.spherize",
    "filter.distort.twirl",
    "filter.distort.wave",
    "filter.distort.zigZag",
    "filter.filterGallery",
    "filter.gallery.coloredPencil",
    "filter.gallery.spatter",
    "filter.gallery.sumiE",
    "filter.lensCorrection",
    "filter.liquify",
    "filter.noise.addNoise",
    "filter.noise.despeckle",
    "filter.noise.dustAndScratches",
    "filter.noise.median",
    "filter.noise.reduceNoise",
    "filter.other.colorToAlpha",
    "filter.other.custom",
    "filter.other.highPass",
    "filter.other.hsbHsl",
    "filter.other.maximum",
    "filter.other.minimum",
    "filter.other.offset",
    "filter.pixelate.colorHalftone",
    "filter.pixelate.crystallize",
    "filter.pixelate.facet",
    "filter.pixelate.fragment",
    "filter.pixelate.mezzotint",
    "filter.pixelate.mosaic",
    "filter.pixelate.pointillize",
    "filter.render.clouds",
    "filter.render.differenceClouds",
    "filter.render.fibers",
    "filter.render.flame",
    "filter.render.lensFlare",
    "filter.render.lightingEffects",
    "filter.render.pictureFrame",
    "filter.render.relight",
    "filter.render.tree",
    "filter.sharpen.sharpen",
    "filter.sharpen.sharpenEdges",
    "filter.sharpen.sharpenMore",
    "filter.sharpen.smartSharpen",
    "filter.sharpen.unsharpMask",
    "filter.stylize.diffuse",
    "filter.stylize.emboss",
    "filter.stylize.extrude",
    "filter.stylize.findEdges",
    "filter.stylize.oilPaint",
    "filter.stylize.solarize",
    "filter.stylize.tiles",
    "filter.stylize.traceContour",
    "filter.stylize.wind",
    "filter.vanishingPoint",
    "filter.video.deInterlace",
    "filter.video.ntscColors",
    "image.adjustments.blackWhite",
    "image.adjustments.brightnessContrast",
    "image.adjustments.channelMixer",
    "image.adjustments.colorBalance",
    "image.adjustments.colorLookup",
    "image.adjustments.curves",
    "image.adjustments.exposure",
    "image.adjustments.gradientMap",
    "image.adjustments.hueSaturation",
    "image.adjustments.invert",
    "image.adjustments.levels",
    "image.adjustments.photoFilter",
    "image.adjustments.posterize",
    "image.adjustments.selectiveColor",
    "image.adjustments.shadowsHighlights",
    "image.adjustments.threshold",
    "image.adjustments.vibrance",
};
static_assert(std::ranges::is_sorted(BUILTIN_IDS));

class BuiltinFilterCommands final : public FilterCommands {
 public:
  bool is_filter_command(std::string_view id) const override {
    return std::ranges::binary_search(BUILTIN_IDS, id);
  }
};

}  // namespace

bool operator==(const SmartFilter& a, const SmartFilter& b) {
  return a.command == b.command && base::json::same_value(a.params, b.params) &&
         a.blend == b.blend && a.opacity == b.opacity && a.visible == b.visible;
}

std::span<const std::string_view> builtin_filter_command_ids() { return BUILTIN_IDS; }

const FilterCommands& builtin_filter_commands() {
  static const BuiltinFilterCommands commands;
  return commands;
}

std::vector<std::string> admit_smart_filters(std::vector<SmartFilter>& filters,
                                             const FilterCommands& commands) {
  std::vector<std::string> warnings;
  std::erase_if(filters, [&](const SmartFilter& filter) {
    if (commands.is_filter_command(filter.command)) {
      return false;
    }
    // The id came from a file: shown with JSON escapes so that it cannot break the message.
    std::string id;
    base::json::append_escaped(id, filter.command);
    warnings.push_back(
        fmt::format("smart filter \"{}\" was dropped: it names no filter command", id));
    return true;
  });
  return warnings;
}

}  // namespace ostrel::doc
