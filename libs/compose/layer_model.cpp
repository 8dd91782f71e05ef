// Layer parts the record does not carry yet answer null.
#include "compose/layer_model.hpp"

namespace ostrel::compose::model {

const doc::Effects* effects(const doc::Layer&) { return nullptr; }

const doc::vector::VectorMask* vector_mask(const doc::Layer&) { return nullptr; }

const doc::adjust::Adjustment* adjustment(const doc::Layer&) { return nullptr; }

doc::Layer without_masks(const doc::Layer& layer, bool layer_mask, bool) {
  doc::Layer copy = layer;
  if (layer_mask) {
    copy.mask.reset();
  }
  return copy;
}

doc::Layer masks_only(const doc::Layer& layer, bool layer_mask, bool) {
  doc::Layer out = doc::Layer::raster(
      layer.name, color::PixelFormat{color::ColorMode::Rgb, color::SampleType::U8, true});
  out.id = layer.id;
  if (layer_mask) {
    out.mask = layer.mask;
  }
  return out;
}

}  // namespace ostrel::compose::model
