// The memory of CMYK spaces built from profile buffers, keyed by buffer identity.
//
// Each entry pairs a weak reference to a buffer with the outcome of building its space (the space,
// or the reason there is none), so a buffer is parsed at most once while it lives. Entries whose
// buffer has died are pruned on every lookup, so the list holds one entry per live buffer. The
// lock is held only to prune, search and append, never while a space is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "color/cmyk.hpp"

namespace ostrel::color::convert {

class CmykSpaceCache {
 public:
  using Outcome = std::expected<CmykSpaceRef, CmykFallback>;
  using Build = std::function<Outcome(std::span<const std::uint8_t>)>;

  explicit CmykSpaceCache(Build build) : build_(std::move(build)) {}

  // No buffer: NoProfile, and the cache is not touched.
  Outcome lookup(const ProfileBytes& profile);

  // Entries currently held, dead ones not yet pruned included.
  std::size_t size() const;

 private:
  struct Entry {
    std::weak_ptr<const std::vector<std::uint8_t>> buffer;
    const void* address;
    Outcome outcome;
  };

  Build build_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace ostrel::color::convert
