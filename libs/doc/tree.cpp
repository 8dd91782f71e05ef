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

// Fills the entries of a walk in walk order: recursion for ordinary depths, an explicit stack
// below the recursion limit.
struct WalkBuilder {
  Walk::Slot* out;
  std::uint32_t next = 0;

  void list(const Layer* list_layers, std::size_t count, std::uint32_t parent,
            std::uint32_t depth) {
    for (std::size_t i = 0; i < count; ++i) {
      const Layer& layer = list_layers[i];
      const std::uint32_t entry = next++;
      out[entry] = {&layer, parent, static_cast<std::uint32_t>(i)};
      const auto* children = layer.children();
      if (children && !children->empty()) {
        if (depth + 1 < detail::RECURSION_LIMIT) {
          list(children->data(), children->size(), entry, depth + 1);
        } else {
          deep(children->data(), children->size(), entry, depth + 1);
        }
      }
    }
  }

  [[gnu::noinline]] void deep(const Layer* list_layers, std::size_t count, std::uint32_t parent,
                              std::uint32_t depth) {
    struct Frame {
      const Layer* layers;
      std::size_t count;
      std::size_t at;
      std::uint32_t parent;
      std::uint32_t depth;
    };
    std::vector<Frame> stack{{list_layers, count, 0, parent, depth}};
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.at == frame.count) {
        stack.pop_back();
        continue;
      }
      const std::size_t i = frame.at++;
      const Layer& layer = frame.layers[i];
      const std::uint32_t entry = next++;
      out[entry] = {&layer, frame.parent, static_cast<std::uint32_t>(i)};
      const auto* children = layer.children();
      if (children && !children->empty()) {
        const std::uint32_t child_depth = frame.depth + 1;
        stack.push_back({children->data(), children->size(), 0, entry, child_depth});
      }
    }
  }
};

// The layers below a list too deep for recursion, on an explicit stack. Kept out of line so that
// the recursive forms below stay small.
[[gnu::noinline]] std::size_t count_deep(const std::vector<Layer>& list) {
  std::size_t count = 0;
  visit_layers_by_depth(std::span<const Layer>(list), [&](const Layer&, std::size_t) {
    ++count;
    return Visit::Continue;
  });
  return count;
}

[[gnu::noinline]] const Layer* find_deep(const std::vector<Layer>& list, LayerId wanted) {
  const Layer* found = nullptr;
  visit_layers_by_depth(std::span<const Layer>(list), [&](const Layer& layer, std::size_t) {
    if (layer.id == wanted) {
      found = &layer;
      return Visit::Stop;
    }
    return Visit::Continue;
  });
  return found;
}

// The number of layers in a list and below it: recursion for ordinary depths.
std::size_t count_layers(const std::vector<Layer>& list, std::size_t depth) {
  std::size_t count = list.size();
  for (const Layer& layer : list) {
    if (const auto* children = layer.children()) {
      count += depth + 1 < detail::RECURSION_LIMIT ? count_layers(*children, depth + 1)
                                                   : count_deep(*children);
    }
  }
  return count;
}

// The first layer with the id in walk order, in the same two forms.
const Layer* find_layer(const std::vector<Layer>& list, LayerId wanted, std::size_t depth) {
  for (const Layer& layer : list) {
    if (layer.id == wanted) {
      return &layer;
    }
    if (const auto* children = layer.children()) {
      const Layer* found = depth + 1 < detail::RECURSION_LIMIT
                               ? find_layer(*children, wanted, depth + 1)
                               : find_deep(*children, wanted);
      if (found) {
        return found;
      }
    }
  }
  return nullptr;
}

}  // namespace

Walk Document::walk() const {
  const std::size_t count = layer_count();
  if (count == 0) {
    return {};
  }
  auto slots = std::make_unique_for_overwrite<Walk::Slot[]>(count);
  WalkBuilder builder{slots.get()};
  builder.list(layers.data(), layers.size(), Walk::NO_PARENT, 0);
  return Walk(std::move(slots), count);
}

const Layer* Document::layer(LayerId wanted) const { return find_layer(layers, wanted, 0); }

Layer* Document::layer_mut(LayerId wanted) {
  auto path = path_of(wanted);
  return path ? layer_at_mut(*path) : nullptr;
}

std::optional<LayerPath> Document::path_of(LayerId wanted) const {
  std::optional<LayerPath> found;
  visit_layers(std::span<const Layer>(layers), [&](const Layer& layer, auto path) {
    if (layer.id == wanted) {
      found = LayerPath(path);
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

std::size_t Document::layer_count() const { return count_layers(layers, 0); }

std::size_t Document::max_group_depth() const {
  std::size_t deepest = 0;
  visit_layers_by_depth(std::span<const Layer>(layers), [&](const Layer&, std::size_t depth) {
    deepest = std::max(deepest, depth);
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

std::expected<void, Error> check_group_depth(const Document& document) {
  if (document.max_group_depth() > MAX_READ_GROUP_DEPTH) {
    return std::unexpected(
        Error{"layer groups nest deeper than " + std::to_string(MAX_READ_GROUP_DEPTH) + " levels"});
  }
  return {};
}

}  // namespace ostrel::doc
