// A process-wide cache of expensive derived values (combined masks, shape parts) under an entry
// count and a byte budget, least recently used evicted first.
//
// The mutex is held only to look a key up and to store a result, never while a value is built.
// A missing value is built in a one-time cell: the first thread asking for a key builds it, later
// threads asking for the same key meanwhile wait for that cell, and different keys build in
// parallel; a build never waits on work from outside itself. A value larger than the whole budget
// is handed out but not kept; it evicts nothing, unless the cache was made to empty itself for such
// a value (for callers whose results are only ever wanted once they no longer fit). A purge empties
// the cache and raises its generation, so that builds in flight finish for their waiters but are
// not stored.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/parallel.hpp"

namespace ostrel::compose {

template <class V>
class LruCache {
 public:
  LruCache(std::size_t max_entries, std::uint64_t budget, bool oversize_empties = false)
      : max_entries_(max_entries), budget_(budget), oversize_empties_(oversize_empties) {}

  // The value under `key`, built with `build()` -> std::pair<V, std::uint64_t size> when missing.
  template <class Build>
  V get(std::uint64_t key, Build&& build) {
    std::shared_ptr<Cell> cell;
    std::uint64_t generation = 0;
    {
      std::lock_guard lock(mutex_);
      tick_ = tick_ == std::numeric_limits<std::uint64_t>::max() ? tick_ : tick_ + 1;
      if (auto it = entries_.find(key); it != entries_.end()) {
        it->second.last_use = tick_;
        return it->second.value;
      }
      std::erase_if(pending_, [](const auto& kv) { return kv.second.expired(); });
      if (auto it = pending_.find(key); it != pending_.end()) {
        cell = it->second.lock();
      }
      if (!cell) {
        cell = std::make_shared<Cell>();
        pending_[key] = cell;
      }
      generation = generation_;
    }
    std::call_once(cell->once, [&] {
      // Isolated: while the build waits for parallel work of its own, this thread must not pick up
      // an outside task that asks for the same key and would wait on this very cell.
      auto [value, size] = base::isolated([&] { return std::forward<Build>(build)(); });
      cell->value.emplace(value);
      std::lock_guard lock(mutex_);
      auto it = pending_.find(key);
      if (it != pending_.end() && it->second.lock() == cell) {
        insert(key, std::move(value), size, generation);
      }
    });
    return *cell->value;
  }

  // Empties the cache; returns the bytes it held.
  std::uint64_t purge() {
    std::lock_guard lock(mutex_);
    std::uint64_t held = bytes_;
    entries_.clear();
    tick_ = 0;
    bytes_ = 0;
    ++generation_;
    return held;
  }

  std::uint64_t bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  struct Cell {
    std::once_flag once;
    std::optional<V> value;
  };
  struct Entry {
    V value;
    std::uint64_t last_use = 0;
    std::uint64_t size = 0;
  };

  static std::uint64_t sub_sat(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

  // Under the mutex.
  void insert(std::uint64_t key, V value, std::uint64_t size, std::uint64_t generation) {
    if (generation != generation_) {
      return;
    }
    if (size > budget_) {
      if (oversize_empties_) {
        entries_.clear();
        bytes_ = 0;
      }
      return;
    }
    if (auto it = entries_.find(key); it != entries_.end()) {
      bytes_ = sub_sat(bytes_, it->second.size);
      entries_.erase(it);
    }
    const std::uint64_t room = budget_ - size;
    while (!entries_.empty() && (entries_.size() >= max_entries_ || bytes_ > room)) {
      auto oldest = entries_.begin();
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.last_use < oldest->second.last_use) {
          oldest = it;
        }
      }
      bytes_ = sub_sat(bytes_, oldest->second.size);
      entries_.erase(oldest);
    }
    tick_ = tick_ == std::numeric_limits<std::uint64_t>::max() ? tick_ : tick_ + 1;
    bytes_ = bytes_ > std::numeric_limits<std::uint64_t>::max() - size
                 ? std::numeric_limits<std::uint64_t>::max()
                 : bytes_ + size;
    entries_.insert_or_assign(key, Entry{std::move(value), tick_, size});
  }

  std::size_t max_entries_;
  std::uint64_t budget_;
  bool oversize_empties_ = false;
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::unordered_map<std::uint64_t, std::weak_ptr<Cell>> pending_;
  std::uint64_t tick_ = 0;
  std::uint64_t bytes_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace ostrel::compose
