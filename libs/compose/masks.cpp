// Combined masks and their cache.
#include "compose/masks.hpp"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "cms/siphash.hpp"
#include "compose/layer_model.hpp"
#include "compose/lru_cache.hpp"
#include "raster/memory.hpp"
#include "vector/feather.hpp"
#include "vector/mask.hpp"

namespace ostrel::compose::masks {

namespace {

using vector::feather::feather_sigma;

struct Entry {
  CombinedMask mask;
  std::optional<raster::Surface> source;
};

LruCache<Entry>& cache() {
  static LruCache<Entry> instance(MAX_ENTRIES, BUDGET);
  return instance;
}

// Little-endian key bytes.
class KeyBytes {
 public:
  template <class T>
  void put(T v) {
    std::uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    bytes_.insert(bytes_.end(), b, b + sizeof(T));
  }
  void text(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0xFF);
  }
  std::uint64_t hash() const { return cms::siphash13(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::uint64_t key_of(const doc::Layer& layer, const geom::Rect& rect) {
  KeyBytes k;
  k.put(layer.id.value);
  k.put(rect.x0);
  k.put(rect.y0);
  k.put(rect.x1);
  k.put(rect.y1);
  const doc::vector::VectorMask* vm = model::vector_mask(layer);
  std::string text = "none";
  if (vm) {
    text = base::json::to_text(*vm).value_or("unwritable");
  }
  k.text(text);
  if (layer.mask) {
    const doc::LayerMask& m = *layer.mask;
    k.put(static_cast<std::uint8_t>(m.enabled));
    k.put(std::bit_cast<std::uint32_t>(m.density));
    k.put(std::bit_cast<std::uint32_t>(m.feather));
    k.text(base::json::to_text(m.surface.default_pixel()).value_or("unwritable"));
    for (const auto& entry : m.surface.tiles()) {
      k.put(entry.coord.x);
      k.put(entry.coord.y);
      k.put(static_cast<std::uint64_t>(entry.tile.identity()));
    }
  }
  return k.hash();
}

std::uint64_t add_sat(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_add_overflow(a, b, &out) ? ~std::uint64_t{0} : out;
}

std::uint64_t surface_bytes(const raster::Surface& s) {
  std::uint64_t n = s.default_bytes().size();
  for (const auto& entry : s.tiles()) {
    n = add_sat(n, entry.tile->size());
  }
  return n;
}

}  // namespace

bool has_feather(const doc::Layer& layer) {
  if (layer.mask && layer.mask->enabled && feather_sigma(layer.mask->feather) > 0.0f) {
    return true;
  }
  const doc::vector::VectorMask* vm = model::vector_mask(layer);
  return vm && vm->enabled && feather_sigma(vm->feather) > 0.0f;
}

std::uint64_t entry_bytes(const raster::Surface& mask, const raster::Surface* source) {
  std::uint64_t n = surface_bytes(mask);
  if (source) {
    n = add_sat(n, surface_bytes(*source));
  }
  return n;
}

CombinedMask build_mask(const doc::Layer& layer, const geom::Rect& rect) {
  const doc::vector::VectorMask* vm = model::vector_mask(layer);
  const bool vec_on = vm && vm->enabled;
  const float sigma_v = vec_on ? feather_sigma(vm->feather) : 0.0f;
  const bool mask_on = layer.mask && layer.mask->enabled;
  const float sigma_m = mask_on ? feather_sigma(layer.mask->feather) : 0.0f;
  std::optional<vector::CompiledVectorMask> compiled;
  if (vec_on) {
    compiled.emplace(*vm);
  }
  float f = 1.0f;
  if (compiled) {
    geom::Rect far = geom::Rect::from_xywh(rect.x0, rect.y0, 1, 1).translate(-1000000, -1000000);
    f = compiled->render_sequential(far)[0];
  }
  float far_value = f;
  if (mask_on) {
    std::vector<float> d = layer.mask->surface.default_pixel();
    float l = d.empty() ? 1.0f : d[0];
    far_value = f * (1.0f - (1.0f - l) * layer.mask->density);
  }
  geom::Rect area;
  if (vec_on) {
    area = vector::feather::path_area(vm->path, sigma_v);
  }
  if (mask_on && f > 0.0f) {
    geom::Rect grown = vector::feather::grow(layer.mask->surface.content_bounds(), sigma_m);
    area = area.union_with(grown);
  }
  const geom::Rect region = area.intersect(rect);
  const raster::PixelFormat grey{color::ColorMode::Grayscale, color::SampleType::U16, false};
  const float far_pixel[] = {far_value};
  CombinedMask out{raster::Surface::with_default(grey, far_pixel), false};
  if (region.is_empty()) {
    return out;
  }
  const std::size_t w = region.width();
  const std::size_t h = region.height();
  // Three f32 planes of the region: the values, the blur's transposed copy, the mask's values.
  if (!raster::admit_reservation(w * h * 12)) {
    out.dropped = true;
    return out;
  }
  std::vector<float> values =
      compiled ? compiled->render_sequential(region) : std::vector<float>(w * h, 1.0f);
  vector::feather::gaussian(values, w, h, sigma_v);
  if (mask_on) {
    std::vector<float> mvals;
    layer.mask->values_into(region, mvals);
    vector::feather::gaussian(mvals, w, h, sigma_m);
    for (std::size_t i = 0; i < values.size() && i < mvals.size(); ++i) {
      values[i] *= mvals[i];
    }
  }
  (void)out.surface.write_region(region, values);
  return out;
}

std::optional<CombinedMask> combined_mask(const doc::Layer& layer, const geom::Rect& rect) {
  const doc::vector::VectorMask* vm = model::vector_mask(layer);
  const bool vec_on = vm && vm->enabled;
  const bool feathered_mask =
      layer.mask && layer.mask->enabled && feather_sigma(layer.mask->feather) > 0.0f;
  if (!vec_on && !feathered_mask) {
    return std::nullopt;
  }
  Entry entry = cache().get(key_of(layer, rect), [&] {
    Entry built{build_mask(layer, rect), std::nullopt};
    if (layer.mask) {
      built.source = layer.mask->surface;
    }
    std::uint64_t size = entry_bytes(built.mask.surface, built.source ? &*built.source : nullptr);
    return std::pair<Entry, std::uint64_t>{std::move(built), size};
  });
  return std::move(entry.mask);
}

std::uint64_t purge_cache() { return cache().purge(); }

std::uint64_t cache_bytes() { return cache().bytes(); }

}  // namespace ostrel::compose::masks
