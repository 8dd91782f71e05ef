// The render context and its memos.
#include "compose/ctx.hpp"

#include <algorithm>
#include <variant>

#include "compose/effects/fx_identity.hpp"
#include "compose/extents.hpp"
#include "compose/layer_model.hpp"

namespace ostrel::compose {

void RenderReport::add(std::uint64_t layer, std::string what) {
  std::lock_guard lock(mutex_);
  Dropped item{layer, std::move(what)};
  if (std::find(items_.begin(), items_.end(), item) == items_.end()) {
    items_.push_back(std::move(item));
  }
}

std::vector<Dropped> RenderReport::items() const {
  std::lock_guard lock(mutex_);
  return items_;
}

bool RenderReport::empty() const {
  std::lock_guard lock(mutex_);
  return items_.empty();
}

const vector::CompiledVectorMask& RenderVectorMasks::compiled(const doc::vector::VectorMask& mask) {
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const auto& e) { return e->mask == mask; });
    if (it == entries_.end()) {
      entries_.push_back(std::make_shared<Entry>());
      entries_.back()->mask = mask;
      it = entries_.end() - 1;
    }
    entry = *it;
  }
  std::call_once(entry->once, [&] { entry->compiled.emplace(entry->mask); });
  return *entry->compiled;
}

std::vector<float> RenderVectorMasks::values(const doc::vector::VectorMask& mask,
                                             const geom::Rect& rect) {
  return compiled(mask).render(rect);
}

void Ctx::prepare_tones(const std::vector<doc::Layer>& layers, std::size_t depth,
                        std::vector<ToneEntry>& out) {
  for (const doc::Layer& layer : layers) {
    if (out.size() >= MAX_TONE_ENTRIES) {
      return;
    }
    if (!layer.visible) {
      continue;
    }
    if (const auto* adj = model::adjustment(layer)) {
      if (std::holds_alternative<doc::adjust::Levels>(adj->value) ||
          std::holds_alternative<doc::adjust::Curves>(adj->value)) {
        out.push_back(ToneEntry{adj});
      }
    } else if (const auto* children = layer.children(); children && depth < MAX_NESTING) {
      prepare_tones(*children, depth + 1, out);
    }
  }
}

Ctx Ctx::for_doc(const doc::Document& doc) {
  auto patterns = std::make_shared<pattern::PreparedPatterns>(
      doc.patterns, pattern::PreparedPatterns::RENDER_BUDGET);
  patterns->in_mode(doc.mode);
  return for_doc(doc, std::move(patterns));
}

Ctx Ctx::for_doc(const doc::Document& doc, std::shared_ptr<pattern::PreparedPatterns> patterns) {
  Ctx ctx;
  ctx.canvas_ = doc.bounds();
  ctx.global_light_ = doc.global_light;
  ctx.document_ = &doc;
  ctx.depth_ = doc.depth;
  ctx.mode_ = doc.mode;
  auto tones = std::make_shared<std::vector<ToneEntry>>();
  prepare_tones(doc.layers, 0, *tones);
  ctx.tones_ = std::move(tones);
  ctx.patterns_ = std::move(patterns);
  const geom::Rect bounds = doc.bounds();
  ctx.over_budget_ = fx_cache::fx_over_budget(
      doc.layers, bounds,
      [&](const doc::Layer& layer) { return extents::effect_source_bounds(layer, bounds); },
      extents::effect_shape_from_outline);
  return ctx;
}

Ctx Ctx::for_layer(const doc::Layer& layer, const geom::Rect& rect) {
  Ctx ctx;
  ctx.canvas_ = rect;
  auto tones = std::make_shared<std::vector<ToneEntry>>();
  prepare_tones(std::vector<doc::Layer>{layer}, 0, *tones);
  ctx.tones_ = std::move(tones);
  ctx.patterns_ = std::make_shared<pattern::PreparedPatterns>(
      std::span<const pattern::Pattern>{}, pattern::PreparedPatterns::RENDER_BUDGET);
  return ctx;
}

Ctx Ctx::without_document() const {
  Ctx copy = *this;
  copy.document_ = nullptr;
  return copy;
}

void Ctx::set_fx_clip(const geom::Rect& rect) const {
  std::lock_guard lock(clip_->mutex);
  if (!clip_->rect || *clip_->rect != rect) {
    clip_->rect = rect;
    std::lock_guard memo(fx_memo_->mutex);
    std::erase_if(fx_memo_->maps, [](const auto& kv) { return kv.second.second; });
  }
}

std::optional<fx_cache::SharedMaps> Ctx::memo_maps(std::uint64_t key) const {
  std::lock_guard lock(fx_memo_->mutex);
  if (auto it = fx_memo_->maps.find(key); it != fx_memo_->maps.end()) {
    return it->second.first;
  }
  return std::nullopt;
}

fx_cache::SharedMaps Ctx::remember_maps(std::uint64_t key, fx_cache::SharedMaps maps,
                                        bool clipped) const {
  std::lock_guard lock(fx_memo_->mutex);
  return fx_memo_->maps.try_emplace(key, std::move(maps), clipped).first->second.first;
}

std::uint64_t Ctx::layer_key(const doc::Layer& layer) const {
  if (document_ == nullptr) {
    return fx_cache::layer_identity(layer, nullptr);
  }
  std::call_once(keys_->once, [&] {
    // Depth first with an explicit stack, so that no nesting depth can exhaust the call stack.
    std::vector<const doc::Layer*> stack;
    for (const doc::Layer& l : document_->layers) {
      stack.push_back(&l);
    }
    while (!stack.empty()) {
      const doc::Layer* l = stack.back();
      stack.pop_back();
      keys_->addresses.insert(l);
      if (const auto* children = l->children()) {
        for (const doc::Layer& c : *children) {
          stack.push_back(&c);
        }
      }
    }
  });
  if (!keys_->addresses.contains(&layer)) {
    return fx_cache::layer_identity(layer, nullptr);
  }
  {
    std::lock_guard lock(keys_->mutex);
    if (auto it = keys_->keys.find(&layer); it != keys_->keys.end()) {
      return it->second;
    }
  }
  // Hashed outside the lock so that bands asking for other layers' keys do not wait on it.
  const std::uint64_t key = fx_cache::layer_identity(layer, nullptr);
  std::lock_guard lock(keys_->mutex);
  return keys_->keys.try_emplace(&layer, key).first->second;
}

std::optional<geom::Rect> Ctx::fx_clip() const {
  std::lock_guard lock(clip_->mutex);
  return clip_->rect;
}

void Ctx::apply_adjustment(const doc::Layer& layer, const doc::adjust::Adjustment& adjustment,
                           Buffer& buffer) const {
  const bool tone =
      std::holds_alternative<doc::adjust::Curves>(adjustment.value) ||
      (std::holds_alternative<doc::adjust::Levels>(adjustment.value) &&
       !(std::get<doc::adjust::Levels>(adjustment.value).space == doc::adjust::ToneSpace::Rgb &&
         depth_ == color::SampleType::F32));
  if (tone && tones_ && !tones_->empty()) {
    auto it = std::find_if(tones_->begin(), tones_->end(),
                           [&](const ToneEntry& e) { return e.adjustment == &adjustment; });
    if (it != tones_->end()) {
      fx::ToneFlags flags = fx::float_tone_identity(adjustment, depth_);
      if (flags[0] && flags[1] && flags[2]) {
        return;
      }
      bool extrapolate = fx::float_tone_extrapolates(adjustment, depth_, mode_);
      std::call_once(*it->once, [&] { *it->tables = fx::tone_luts_depth(adjustment, depth_); });
      if (*it->tables) {
        fx::apply_tone(buffer, adjustment, **it->tables, flags, extrapolate);
        return;
      }
    }
  }
  if (!fx::apply_in(adjustment, buffer, depth_, mode_)) {
    report_->add(layer.id.value, "The adjustment of this layer could not be applied.");
  }
}

}  // namespace ostrel::compose
