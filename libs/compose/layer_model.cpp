// Layer parts read through the layer record.
#include "compose/layer_model.hpp"

#include <variant>

namespace ostrel::compose::model {

const doc::Effects* effects(const doc::Layer& layer) { return &layer.effects; }

const doc::vector::VectorMask* vector_mask(const doc::Layer& layer) {
  return layer.vector_mask ? &*layer.vector_mask : nullptr;
}

const doc::adjust::Adjustment* adjustment(const doc::Layer& layer) {
  return std::get_if<doc::adjust::Adjustment>(&layer.content.value);
}

doc::Layer without_masks(const doc::Layer& layer, bool layer_mask, bool vector_mask) {
  doc::Layer copy = layer;
  if (layer_mask) {
    copy.mask.reset();
  }
  if (vector_mask) {
    copy.vector_mask.reset();
  }
  return copy;
}

doc::Layer masks_only(const doc::Layer& layer, bool layer_mask, bool vector_mask) {
  doc::Layer out = doc::Layer::raster(
      layer.name, color::PixelFormat{color::ColorMode::Rgb, color::SampleType::U8, true});
  out.id = layer.id;
  if (layer_mask) {
    out.mask = layer.mask;
  }
  if (vector_mask) {
    out.vector_mask = layer.vector_mask;
  }
  return out;
}

}  // namespace ostrel::compose::model
