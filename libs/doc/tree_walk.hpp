// The one traversal of layer trees: depth-first, a group before its children, each list from the
// bottom up, with an explicit stack so that no nesting depth can exhaust the call stack. Index
// paths address layers: the position in the root list, then in each enclosing group's children.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <vector>

namespace ostrel::doc {

struct Layer;

// An index path. Paths of up to eight levels live inline, so walking ordinary trees allocates
// nothing per entry.
class LayerPath {
 public:
  static constexpr std::size_t INLINE = 8;

  LayerPath() = default;
  LayerPath(std::initializer_list<std::uint32_t> indexes) {
    for (auto i : indexes) {
      push_back(i);
    }
  }
  explicit LayerPath(std::span<const std::uint32_t> indexes) {
    for (auto i : indexes) {
      push_back(i);
    }
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint32_t operator[](std::size_t i) const { return data()[i]; }
  std::uint32_t back() const { return data()[size_ - 1]; }
  const std::uint32_t* begin() const { return data(); }
  const std::uint32_t* end() const { return data() + size_; }
  // The first `n` indexes.
  LayerPath prefix(std::size_t n) const { return LayerPath(std::span(data(), n < size_ ? n : size_)); }

  void push_back(std::uint32_t index) {
    if (size_ < INLINE) {
      inline_[size_] = index;
    } else {
      if (size_ == INLINE) {
        heap_.assign(inline_.begin(), inline_.end());
      }
      heap_.push_back(index);
    }
    ++size_;
  }
  void pop_back() {
    --size_;
    if (size_ >= INLINE) {
      heap_.pop_back();
    }
    if (size_ == INLINE) {
      heap_.clear();
    }
  }

  friend bool operator==(const LayerPath& a, const LayerPath& b) {
    if (a.size_ != b.size_) {
      return false;
    }
    for (std::size_t i = 0; i < a.size_; ++i) {
      if (a[i] != b[i]) {
        return false;
      }
    }
    return true;
  }

 private:
  const std::uint32_t* data() const { return size_ > INLINE ? heap_.data() : inline_.data(); }

  std::array<std::uint32_t, INLINE> inline_{};
  std::vector<std::uint32_t> heap_;
  std::size_t size_ = 0;
};

enum class Visit : std::uint8_t { Continue, SkipChildren, Stop };

// One level of the walk: the list being visited and the position after the layer visited last.
template <class L>
struct WalkFrame {
  L* layers;
  std::size_t size;
  std::size_t next;
};

// The path of the layer visited last, read off the walk's stack.
template <class L>
LayerPath path_of_stack(std::span<const WalkFrame<L>> stack) {
  LayerPath path;
  for (const auto& frame : stack) {
    path.push_back(static_cast<std::uint32_t>(frame.next - 1));
  }
  return path;
}

// Calls visit(layer, stack) for every layer of `roots` in walk order, where `stack` ends with the
// frame of the layer's own list (its depth is stack.size() - 1). Returns true when stopped.
template <class L, class F>
bool visit_layers(std::span<L> roots, F&& visit) {
  std::vector<WalkFrame<L>> stack;
  stack.reserve(8);
  stack.push_back({roots.data(), roots.size(), 0});
  while (!stack.empty()) {
    auto& frame = stack.back();
    if (frame.next == frame.size) {
      stack.pop_back();
      continue;
    }
    L& layer = frame.layers[frame.next++];
    Visit next = visit(layer, std::span<const WalkFrame<L>>(stack));
    if (next == Visit::Stop) {
      return true;
    }
    if (next == Visit::Continue) {
      auto* children = [&] {
        if constexpr (std::is_const_v<L>) {
          return layer.children();
        } else {
          return layer.children_mut();
        }
      }();
      if (children && !children->empty()) {
        stack.push_back({children->data(), children->size(), 0});
      }
    }
  }
  return false;
}

}  // namespace ostrel::doc
