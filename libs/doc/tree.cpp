// Queries and edits of a document's layer tree: walks, searches by id and by path, insertion,
// removal and moves, locks and visibility down the hierarchy, the background layer.
#include <algorithm>

#include "doc/document.hpp"

namespace ostrel::doc {
namespace {

// The list holding the layer at `path` (the root list for a path of one index).
std::vector<Layer>* holding_list(Document& document, const LayerPath& path) {
  if (path.empty()) {
    return nullptr;
  }
  if (path.size() == 1) {
    return &document.layers;
  }
  Layer* parent = document.layer_at_mut(path.prefix(path.size() - 1));
  return parent ? parent->children_mut() : nullptr;
}

}  // namespace

std::vector<WalkEntry> Document::walk() const {
  std::vector<WalkEntry> entries;
  visit_layers(std::span<const Layer>(layers), [&](const Layer& layer, auto stack) {
    entries.push_back({path_of_stack(stack), stack.size() - 1, &layer});
    return Visit::Continue;
  });
  return entries;
}

const Layer* Document::layer(LayerId wanted) const {
  const Layer* found = nullptr;
  visit_layers(std::span<const Layer>(layers), [&](const Layer& layer, const auto&) {
    if (layer.id == wanted) {
      found = &layer;
      return Visit::Stop;
    }
    return Visit::Continue;
  });
  return found;
}

Layer* Document::layer_mut(LayerId wanted) {
  auto path = path_of(wanted);
  return path ? layer_at_mut(*path) : nullptr;
}

std::optional<LayerPath> Document::path_of(LayerId wanted) const {
  std::optional<LayerPath> found;
  visit_layers(std::span<const Layer>(layers), [&](const Layer& layer, auto stack) {
    if (layer.id == wanted) {
      found = path_of_stack(stack);
      return Visit::Stop;
    }
    return Visit::Continue;
  });
  return found;
}

const Layer* Document::layer_at(const LayerPath& path) const {
  if (path.empty()) {
    return nullptr;
  }
  const std::vector<Layer>* list = &layers;
  const Layer* layer = nullptr;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!list || path[i] >= list->size()) {
      return nullptr;
    }
    layer = &(*list)[path[i]];
    list = layer->children();
  }
  return layer;
}

Layer* Document::layer_at_mut(const LayerPath& path) {
  return const_cast<Layer*>(static_cast<const Document&>(*this).layer_at(path));
}

std::optional<LayerId> Document::top_layer() const {
  return layers.empty() ? std::nullopt : std::optional(layers.back().id);
}

std::size_t Document::layer_count() const {
  std::size_t count = 0;
  visit_layers(std::span<const Layer>(layers), [&](const Layer&, const auto&) {
    ++count;
    return Visit::Continue;
  });
  return count;
}

std::size_t Document::max_group_depth() const {
  std::size_t deepest = 0;
  visit_layers(std::span<const Layer>(layers), [&](const Layer&, auto stack) {
    deepest = std::max(deepest, stack.size() - 1);
    return Visit::Continue;
  });
  return deepest;
}

LayerId Document::insert_above(std::optional<LayerId> above, Layer inserted) {
  const LayerId inserted_id = inserted.id;
  if (above) {
    if (auto path = path_of(*above)) {
      if (auto* list = holding_list(*this, *path)) {
        list->insert(list->begin() + path->back() + 1, std::move(inserted));
        return inserted_id;
      }
    }
  }
  layers.push_back(std::move(inserted));
  return inserted_id;
}

std::optional<Layer> Document::remove(LayerId id_) {
  auto path = path_of(id_);
  if (!path) {
    return std::nullopt;
  }
  auto* list = holding_list(*this, *path);
  if (!list) {
    return std::nullopt;
  }
  auto at = list->begin() + path->back();
  Layer removed = std::move(*at);
  list->erase(at);
  return removed;
}

bool Document::shift(LayerId id_, std::int32_t step) {
  auto path = path_of(id_);
  if (!path) {
    return false;
  }
  auto* list = holding_list(*this, *path);
  if (!list) {
    return false;
  }
  const std::int64_t from = path->back();
  const std::int64_t to = from + step;
  if (to < 0 || to >= static_cast<std::int64_t>(list->size())) {
    return false;
  }
  if (to > from) {
    std::rotate(list->begin() + from, list->begin() + from + 1, list->begin() + to + 1);
  } else if (to < from) {
    std::rotate(list->begin() + to, list->begin() + from, list->begin() + from + 1);
  }
  return true;
}

bool Document::is_background(LayerId id_) const {
  return !layers.empty() && layers.front().id == id_ && layers.front().has_background_traits();
}

Layer* Document::background_mut() {
  return !layers.empty() && layers.front().has_background_traits() ? &layers.front() : nullptr;
}

Locks Document::effective_locks(LayerId id_) const {
  auto path = path_of(id_);
  return path ? locks_at(*path) : Locks{};
}

Locks Document::locks_at(const LayerPath& path) const {
  Locks locks;
  const std::vector<Layer>* list = &layers;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!list || path[i] >= list->size()) {
      break;
    }
    const Layer& layer = (*list)[path[i]];
    locks = Locks::union_of(locks, layer.locks);
    list = layer.children();
  }
  return locks;
}

bool Document::shown_at(const LayerPath& path) const {
  const std::vector<Layer>* list = &layers;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!list || path[i] >= list->size()) {
      return false;
    }
    const Layer& layer = (*list)[path[i]];
    if (!layer.visible) {
      return false;
    }
    list = layer.children();
  }
  return true;
}

}  // namespace ostrel::doc
