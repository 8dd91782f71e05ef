// Layer construction, content queries, id reassignment and duplication, and the group record's
// special members.
#include "doc/layer.hpp"

#include <type_traits>

#include "doc/tree_walk.hpp"

namespace ostrel::doc {
namespace {

// Moves the children of every group in `layers` to the end of `pending`.
void adopt_grandchildren(std::vector<Layer>& layers, std::vector<Layer>& pending) {
  for (auto& layer : layers) {
    if (auto* children = layer.children_mut(); children && !children->empty()) {
      if (pending.empty()) {
        pending.reserve(children->size());
      }
      for (auto& child : *children) {
        pending.push_back(std::move(child));
      }
      children->clear();
    }
  }
}

// A copy or comparison of a group met inside another one on the same thread queues its children
// here instead of recursing; the outermost one works the queue off. So copying and comparing take
// one call-stack level however deeply groups nest.
thread_local std::vector<std::pair<const Group*, Group*>>* COPY_QUEUE = nullptr;
thread_local std::vector<std::pair<const Group*, const Group*>>* COMPARE_QUEUE = nullptr;

template <class Q>
struct QueueScope {
  Q*& slot;
  explicit QueueScope(Q*& slot_, Q& queue) : slot(slot_) { slot = &queue; }
  ~QueueScope() { slot = nullptr; }
  QueueScope(const QueueScope&) = delete;
  QueueScope& operator=(const QueueScope&) = delete;
};

}  // namespace

Group::Group() = default;
Group::Group(std::vector<Layer> children_) : children(std::move(children_)) {}
Group::Group(Group&& other) noexcept = default;
Group& Group::operator=(Group&& other) noexcept = default;

Group::Group(const Group& other)
    : expanded(other.expanded), artboard(other.artboard), frame_stroke(other.frame_stroke) {
  if (COPY_QUEUE) {
    COPY_QUEUE->emplace_back(&other, this);
    return;
  }
  std::vector<std::pair<const Group*, Group*>> queue;
  QueueScope scope(COPY_QUEUE, queue);
  queue.emplace_back(&other, this);
  while (!queue.empty()) {
    auto [from, to] = queue.back();
    queue.pop_back();
    // Reserved in full, so the groups queued by the copies below keep their addresses.
    to->children.reserve(from->children.size());
    for (const Layer& layer : from->children) {
      to->children.push_back(layer);
    }
  }
}

Group& Group::operator=(const Group& other) {
  if (this != &other) {
    Group copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Group::~Group() {
  std::vector<Layer> pending;
  adopt_grandchildren(children, pending);
  while (!pending.empty()) {
    Layer last = std::move(pending.back());
    pending.pop_back();
    if (auto* grandchildren = last.children_mut()) {
      for (auto& layer : *grandchildren) {
        pending.push_back(std::move(layer));
      }
      grandchildren->clear();
    }
  }
}

bool operator==(const Group& a, const Group& b) {
  if (a.children.size() != b.children.size() || a.expanded != b.expanded ||
      a.artboard != b.artboard || a.frame_stroke != b.frame_stroke) {
    return false;
  }
  if (COMPARE_QUEUE) {
    COMPARE_QUEUE->emplace_back(&a, &b);
    return true;
  }
  std::vector<std::pair<const Group*, const Group*>> queue;
  QueueScope scope(COMPARE_QUEUE, queue);
  queue.emplace_back(&a, &b);
  while (!queue.empty()) {
    auto [x, y] = queue.back();
    queue.pop_back();
    for (std::size_t i = 0; i < x->children.size(); ++i) {
      if (!(x->children[i] == y->children[i])) {
        return false;
      }
    }
  }
  return true;
}

// The alternatives are declared in the order of the kinds.
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(ContentKind::Fill),
                                                        decltype(LayerContent::value)>,
                             Fill>);
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(ContentKind::Shape),
                                              decltype(LayerContent::value)>,
                   vector::ShapeLayer>);
static_assert(std::variant_size_v<decltype(LayerContent::value)> ==
              static_cast<std::size_t>(ContentKind::SmartObject) + 1);

ContentKind LayerContent::kind() const { return static_cast<ContentKind>(value.index()); }

std::string_view LayerContent::kind_name() const {
  constexpr std::string_view NAMES[] = {"Pixel", "Group", "Adjustment",  "Fill",
                                        "Type",  "Shape", "Smart Object"};
  return NAMES[static_cast<std::size_t>(kind())];
}

std::string_view LayerContent::article() const {
  return kind() == ContentKind::Adjustment ? "an" : "a";
}

Layer::Layer(std::string name_, LayerContent content_)
    : content(std::move(content_)), id(LayerId::fresh()), name(std::move(name_)) {}

bool operator==(const Layer& a, const Layer& b) {
  return a.id == b.id && a.name == b.name && a.visible == b.visible && a.locks == b.locks &&
         a.blend == b.blend && a.opacity == b.opacity && a.fill_opacity == b.fill_opacity &&
         a.clipped == b.clipped && a.mask == b.mask && a.vector_mask == b.vector_mask &&
         a.effects == b.effects && a.label == b.label && a.content == b.content &&
         a.psd_blocks == b.psd_blocks && a.psd_id == b.psd_id && a.fill_cache == b.fill_cache &&
         a.link_group == b.link_group && a.excluded_channels == b.excluded_channels &&
         a.blend_if == b.blend_if && a.advanced == b.advanced && a.video == b.video &&
         a.xmp == b.xmp;
}

Layer Layer::group(std::string name, std::vector<Layer> children) {
  Layer layer(std::move(name), LayerContent{Group(std::move(children))});
  layer.blend = color::blend::BlendMode::PassThrough;
  return layer;
}

Layer Layer::raster(std::string name, const color::PixelFormat& format) {
  return Layer(std::move(name), LayerContent{raster::Surface(format)});
}

const raster::Surface* Layer::surface() const {
  if (const auto* pixels = std::get_if<raster::Surface>(&content.value)) {
    return pixels;
  }
  if (const auto* smart = std::get_if<SmartObject>(&content.value)) {
    return smart->cache ? &*smart->cache : nullptr;
  }
  if (const auto* text = std::get_if<TextLayer>(&content.value)) {
    return text->cache ? &*text->cache : nullptr;
  }
  if (const auto* shape = std::get_if<vector::ShapeLayer>(&content.value)) {
    return shape->cache ? &*shape->cache : nullptr;
  }
  return nullptr;
}

raster::Surface* Layer::surface_mut() { return std::get_if<raster::Surface>(&content.value); }

raster::Surface* Layer::cached_raster_mut() {
  std::optional<raster::Surface>* cache = nullptr;
  if (auto* smart = std::get_if<SmartObject>(&content.value)) {
    cache = &smart->cache;
  } else if (auto* text = std::get_if<TextLayer>(&content.value)) {
    cache = &text->cache;
  } else if (auto* shape = std::get_if<vector::ShapeLayer>(&content.value)) {
    cache = &shape->cache;
  }
  return cache && *cache ? &**cache : nullptr;
}

bool Layer::has_background_traits() const {
  return content.kind() == ContentKind::Pixel && locks.transparency && locks.position && !clipped;
}

const comps::Artboard* Layer::artboard() const {
  const auto* group = std::get_if<Group>(&content.value);
  return group && group->artboard ? &*group->artboard : nullptr;
}

comps::Artboard* Layer::artboard_mut() {
  auto* group = std::get_if<Group>(&content.value);
  return group && group->artboard ? &*group->artboard : nullptr;
}

void Layer::reassign_ids() {
  visit_layers_by_depth(std::span<Layer>(this, 1), [](Layer& layer, const auto&) {
    layer.id = LayerId::fresh();
    layer.psd_id.reset();
    return Visit::Continue;
  });
}

Layer Layer::duplicate() const {
  Layer copy = *this;
  copy.reassign_ids();
  return copy;
}

}  // namespace ostrel::doc
