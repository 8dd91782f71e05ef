// The one traversal of layer trees: depth-first, a group before its children, each list from the
// bottom up, with an explicit stack so that no nesting depth can exhaust the call stack. Index
// paths address layers: the position in the root list, then in each enclosing group's children.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

namespace ostrel::doc {

struct Layer;

// An index path. Paths of up to ten levels are held inline, so walking ordinary trees allocates
// nothing per entry.
class LayerPath {
 public:
  static constexpr std::uint32_t INLINE = 10;

  LayerPath() = default;
  LayerPath(std::initializer_list<std::uint32_t> indexes)
      : LayerPath(std::span<const std::uint32_t>(indexes.begin(), indexes.size())) {}
  explicit LayerPath(std::span<const std::uint32_t> indexes) {
    reserve(indexes.size());
    // A plain loop: paths are a few indexes long, too short for a library copy to pay off.
    std::uint32_t* out = data();
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      out[i] = indexes[i];
    }
    size_ = static_cast<std::uint32_t>(indexes.size());
  }
  LayerPath(const LayerPath& other) : LayerPath(std::span(other.begin(), other.size())) {}
  LayerPath(LayerPath&& other) noexcept { take(other); }
  LayerPath& operator=(const LayerPath& other) {
    if (this != &other) {
      LayerPath copy(other);
      release();
      take(copy);
    }
    return *this;
  }
  LayerPath& operator=(LayerPath&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~LayerPath() { release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint32_t operator[](std::size_t i) const { return data()[i]; }
  std::uint32_t back() const { return data()[size_ - 1]; }
  const std::uint32_t* begin() const { return data(); }
  const std::uint32_t* end() const { return data() + size_; }
  // The first `n` indexes.
  LayerPath prefix(std::size_t n) const {
    return LayerPath(std::span(data(), std::min<std::size_t>(n, size_)));
  }

  void push_back(std::uint32_t index) {
    reserve(std::size_t{size_} + 1);
    data()[size_++] = index;
  }
  void pop_back() { --size_; }
  // Sets the length to `n` and returns the indexes for writing (new ones are unspecified).
  std::span<std::uint32_t> resize(std::size_t n) {
    reserve(n);
    size_ = static_cast<std::uint32_t>(n);
    return {data(), n};
  }
  friend bool operator==(const LayerPath& a, const LayerPath& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  bool on_heap() const { return capacity_ > INLINE; }
  std::uint32_t* data() { return on_heap() ? storage_.heap : storage_.inline_indexes; }
  const std::uint32_t* data() const { return on_heap() ? storage_.heap : storage_.inline_indexes; }
  void reserve(std::size_t n) {
    if (n <= capacity_) {
      return;
    }
    std::size_t grown = std::max<std::size_t>(n, std::size_t{capacity_} * 2);
    auto* heap = new std::uint32_t[grown];
    std::copy(begin(), end(), heap);
    release();
    storage_.heap = heap;
    capacity_ = static_cast<std::uint32_t>(grown);
  }
  void release() {
    if (on_heap()) {
      delete[] storage_.heap;
      capacity_ = INLINE;
    }
  }
  void take(LayerPath& other) {
    if (other.on_heap()) {
      storage_.heap = other.storage_.heap;
    } else {
      for (std::uint32_t i = 0; i < other.size_; ++i) {
        storage_.inline_indexes[i] = other.storage_.inline_indexes[i];
      }
    }
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.capacity_ = INLINE;
    other.size_ = 0;
  }

  union Storage {
    std::uint32_t inline_indexes[INLINE];
    std::uint32_t* heap;
  } storage_{};
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = INLINE;
};

enum class Visit : std::uint8_t { Continue, SkipChildren, Stop };

namespace detail {

// Nesting up to this depth is walked by recursion (the fastest form for ordinary trees); deeper
// subtrees continue on an explicit stack, so no nesting depth can exhaust the call stack.
inline constexpr std::size_t RECURSION_LIMIT = 48;

template <class L>
auto* children_of(L& layer) {
  if constexpr (std::is_const_v<L>) {
    return layer.children();
  } else {
    return layer.children_mut();
  }
}

// Calls the visitor with (layer, path) when `PATH`, else with (layer, depth).
template <class L, class F, bool PATH>
class Walker {
 public:
  explicit Walker(F& visit) : visit_(visit), path_(PATH ? RECURSION_LIMIT + 1 : 0) {}

  // Visits the list at `depth` and, below it, everything the visitor does not skip.
  bool list(L* layers, std::size_t count, std::size_t depth) {
    for (std::size_t i = 0; i < count; ++i) {
      L& layer = layers[i];
      Visit next = call(layer, i, depth);
      if (next == Visit::Stop) {
        return true;
      }
      if (next == Visit::Continue) {
        auto* children = children_of(layer);
        if (children && !children->empty()) {
          bool stopped = depth + 1 < RECURSION_LIMIT
                             ? list(children->data(), children->size(), depth + 1)
                             : deep(children->data(), children->size(), depth + 1);
          if (stopped) {
            return true;
          }
        }
      }
    }
    return false;
  }

 private:
  struct Frame {
    L* begin;
    L* next;
    L* end;
  };

  bool deep(L* layers, std::size_t count, std::size_t base) {
    std::vector<Frame> stack;
    stack.push_back({layers, layers, layers + count});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next == frame.end) {
        stack.pop_back();
        continue;
      }
      const std::size_t depth = base + stack.size() - 1;
      const auto index = static_cast<std::size_t>(frame.next - frame.begin);
      L& layer = *frame.next++;
      Visit next = call(layer, index, depth);
      if (next == Visit::Stop) {
        return true;
      }
      if (next == Visit::Continue) {
        auto* children = children_of(layer);
        if (children && !children->empty()) {
          stack.push_back(
              {children->data(), children->data(), children->data() + children->size()});
        }
      }
    }
    return false;
  }

  Visit call(L& layer, std::size_t index, std::size_t depth) {
    if constexpr (PATH) {
      if (path_.size() <= depth) {
        path_.resize(depth + 1);
      }
      path_[depth] = static_cast<std::uint32_t>(index);
      return visit_(layer, std::span<const std::uint32_t>(path_.data(), depth + 1));
    } else {
      return visit_(layer, depth);
    }
  }

  F& visit_;
  std::vector<std::uint32_t> path_;
};

}  // namespace detail

// Calls visit(layer, path) for every layer of `roots` in walk order, where `path` is the layer's
// index path (so its depth is path.size() - 1). The visitor returns whether to go on, to skip the
// layer's children or to stop. Returns true when stopped.
template <class L, class F>
bool visit_layers(std::span<L> roots, F&& visit) {
  detail::Walker<L, std::remove_reference_t<F>, true> walker(visit);
  return walker.list(roots.data(), roots.size(), 0);
}

// The same walk for visitors that need only the depth: visit(layer, depth).
template <class L, class F>
bool visit_layers_by_depth(std::span<L> roots, F&& visit) {
  detail::Walker<L, std::remove_reference_t<F>, false> walker(visit);
  return walker.list(roots.data(), roots.size(), 0);
}

// One entry of a walk: the layer's index path, its depth (the number of enclosing groups) and
// the layer.
struct WalkEntry {
  LayerPath path;
  std::size_t depth = 0;
  const Layer* layer = nullptr;
};

// A document's layers in walk order. Each entry stores its parent entry and its own index, so a
// walk costs a few words per layer (never a path per layer) and an entry's path is put together
// when the entry is read.
class Walk {
 public:
  static constexpr std::uint32_t NO_PARENT = 0xFFFFFFFFu;

  struct Slot {
    const Layer* layer;
    std::uint32_t parent;  // the entry of the enclosing group, or NO_PARENT at the root
    std::uint32_t index;   // the position in the enclosing list
  };

  class Iterator {
   public:
    using value_type = WalkEntry;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const Walk* walk, std::size_t at) : walk_(walk), at_(at) {}
    WalkEntry operator*() const { return (*walk_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++at_;
      return old;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

   private:
    const Walk* walk_ = nullptr;
    std::size_t at_ = 0;
  };

  Walk() = default;
  Walk(std::unique_ptr<Slot[]> slots, std::size_t size) : slots_(std::move(slots)), size_(size) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Layer* layer(std::size_t i) const { return slots_[i].layer; }
  // The number of groups enclosing entry i.
  std::size_t depth(std::size_t i) const {
    std::size_t depth = 0;
    for (auto at = slots_[i].parent; at != NO_PARENT; at = slots_[at].parent) {
      ++depth;
    }
    return depth;
  }
  // The path of entry i, read from the entry up through its enclosing groups.
  LayerPath path(std::size_t i) const {
    LayerPath path;
    auto out = path.resize(depth(i) + 1);
    auto at = static_cast<std::uint32_t>(i);
    for (std::size_t k = out.size(); k > 0; --k) {
      out[k - 1] = slots_[at].index;
      at = slots_[at].parent;
    }
    return path;
  }
  WalkEntry operator[](std::size_t i) const {
    LayerPath p = path(i);
    std::size_t d = p.size() - 1;
    return {std::move(p), d, slots_[i].layer};
  }
  WalkEntry back() const { return (*this)[size_ - 1]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size_}; }

 private:
  std::unique_ptr<Slot[]> slots_;
  std::size_t size_ = 0;
};

}  // namespace ostrel::doc
