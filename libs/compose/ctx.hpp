// The render context: what one render of a document carries besides its layers, built once before
// any band and shared read-only by all bands on the worker pool. It holds the document's facts
// (canvas, colour mode, sample type, global light), per-render memos that make repeated work
// happen once per render instead of once per band (compiled vector masks, tone tables of Levels
// and Curves layers), the effects clip, and the report of what a render had to leave out. Every
// memo locks itself; copies of a context share its memos.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "color/format.hpp"
#include "compose/buffer.hpp"
#include "compose/effects/fx_cache.hpp"
#include "compose/fill/pattern.hpp"
#include "compose/fx_entry.hpp"
#include "doc/document.hpp"
#include "doc/effects/light.hpp"
#include "doc/vector/mask.hpp"
#include "vector/mask.hpp"

namespace ostrel::compose {

// Something a render left out, with the layer it belongs to.
struct Dropped {
  std::uint64_t layer = 0;
  std::string what;  // the user-facing sentence

  friend bool operator==(const Dropped&, const Dropped&) = default;
};

// What renders had to leave out (effects, masks, adjustments), each layer and kind once.
class RenderReport {
 public:
  void add(std::uint64_t layer, std::string what);
  std::vector<Dropped> items() const;
  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Dropped> items_;
};

// Compiled vector masks of one render, one per distinct mask, compiled on first use.
class RenderVectorMasks {
 public:
  // The mask's values over `rect` (row-major), its density applied.
  std::vector<float> values(const doc::vector::VectorMask& mask, const geom::Rect& rect);
  const vector::CompiledVectorMask& compiled(const doc::vector::VectorMask& mask);

 private:
  struct Entry {
    doc::vector::VectorMask mask;
    std::once_flag once;
    std::optional<vector::CompiledVectorMask> compiled;
  };
  std::mutex mutex_;
  std::vector<std::shared_ptr<Entry>> entries_;
};

inline constexpr std::size_t MAX_TONE_ENTRIES = 16;
inline constexpr std::size_t MAX_NESTING = 64;

class Ctx {
 public:
  // The context of a document render.
  static Ctx for_doc(const doc::Document& doc);
  // The same drawing patterns from `patterns` instead of the document's own.
  static Ctx for_doc(const doc::Document& doc, std::shared_ptr<pattern::PreparedPatterns> patterns);
  // The context of one layer rendered without its document: `rect` as canvas, the default global
  // light, RGB at float depth, tone tables for that layer.
  static Ctx for_layer(const doc::Layer& layer, const geom::Rect& rect);

  // A copy sharing the memos, with its document reference cleared.
  Ctx without_document() const;

  // Records the region being rendered as the effects clip; a changed clip drops the memoised
  // effect maps that were cut to the old one.
  void set_fx_clip(const geom::Rect& rect) const;
  std::optional<geom::Rect> fx_clip() const;

  // Effect maps memoised for this render under their cache key.
  std::optional<fx_cache::SharedMaps> memo_maps(std::uint64_t key) const;
  // Stores maps unless the key already holds some; returns what the key holds afterwards.
  fx_cache::SharedMaps remember_maps(std::uint64_t key, fx_cache::SharedMaps maps,
                                     bool clipped) const;
  // The effect maps of the whole document would not fit the effect cache's budget.
  bool fx_over_budget() const { return over_budget_; }
  // The identity of a layer for effect-map keys: memoised for layers of the context's document,
  // computed afresh for any other layer (a temporary copy's address may be reused).
  std::uint64_t layer_key(const doc::Layer& layer) const;

  // Applies one adjustment layer's adjustment in place, through the memoised tone tables where
  // they apply; reports an adjustment that could not be applied.
  void apply_adjustment(const doc::Layer& layer, const doc::adjust::Adjustment& adjustment,
                        Buffer& buffer) const;

  const geom::Rect& canvas() const { return canvas_; }
  color::ColorMode mode() const { return mode_; }
  color::SampleType depth() const { return depth_; }
  const doc::effects::GlobalLight& global_light() const { return global_light_; }
  const doc::Document* document() const { return document_; }
  // The document's patterns prepared for this render, converted to its colour mode.
  const pattern::PreparedPatterns& patterns() const { return *patterns_; }
  RenderVectorMasks& vector_masks() const { return *vector_masks_; }
  RenderReport& report() const { return *report_; }
  const std::shared_ptr<RenderReport>& shared_report() const { return report_; }
  // Shares another context's report, so that nested renders report into the caller's.
  void share_report(std::shared_ptr<RenderReport> report) { report_ = std::move(report); }

  // The Levels and Curves layers found for the memo, bottom to top (for tests).
  std::size_t tone_entries() const { return tones_ ? tones_->size() : 0; }

 private:
  struct ToneEntry {
    const doc::adjust::Adjustment* adjustment = nullptr;
    std::shared_ptr<std::once_flag> once = std::make_shared<std::once_flag>();
    std::shared_ptr<std::optional<fx::ToneTables>> tables =
        std::make_shared<std::optional<fx::ToneTables>>();
  };
  static void prepare_tones(const std::vector<doc::Layer>& layers, std::size_t depth,
                            std::vector<ToneEntry>& out);

  std::shared_ptr<const std::vector<ToneEntry>> tones_;
  std::shared_ptr<pattern::PreparedPatterns> patterns_;
  geom::Rect canvas_;
  doc::effects::GlobalLight global_light_;
  std::shared_ptr<RenderVectorMasks> vector_masks_ = std::make_shared<RenderVectorMasks>();
  struct Clip {
    std::mutex mutex;
    std::optional<geom::Rect> rect;
  };
  std::shared_ptr<Clip> clip_ = std::make_shared<Clip>();
  struct FxMemo {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, std::pair<fx_cache::SharedMaps, bool>> maps;
  };
  std::shared_ptr<FxMemo> fx_memo_ = std::make_shared<FxMemo>();
  struct LayerKeys {
    std::mutex mutex;
    std::unordered_map<const doc::Layer*, std::uint64_t> keys;
    std::once_flag once;
    std::unordered_set<const doc::Layer*> addresses;
  };
  std::shared_ptr<LayerKeys> keys_ = std::make_shared<LayerKeys>();
  bool over_budget_ = false;
  std::shared_ptr<RenderReport> report_ = std::make_shared<RenderReport>();
  const doc::Document* document_ = nullptr;
  color::SampleType depth_ = color::SampleType::F32;
  color::ColorMode mode_ = color::ColorMode::Rgb;
};

}  // namespace ostrel::compose
