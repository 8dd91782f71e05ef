// The process-wide transform cache: shared transforms keyed by both profiles' content hashes and
// the options; the stored profile bytes decide whether an entry may be used, so a hash
// collision never hands out a wrong transform. Transforms are built outside the lock.
#include <mutex>
#include <new>
#include <unordered_map>

#include "cms/transform.hpp"

namespace ostrel::cms::transform {
namespace {

constexpr std::size_t MAX_ENTRIES = 64;

struct Key {
  std::uint64_t source;
  std::uint64_t destination;
  TransformOptions options;
  friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
  std::size_t operator()(const Key& k) const {
    std::uint64_t h = k.source * 0x9E3779B97F4A7C15ULL;
    h ^= k.destination + 0x7F4A7C159E3779B9ULL + (h << 6) + (h >> 2);
    std::uint64_t o = static_cast<std::uint64_t>(k.options.intent) |
                      (static_cast<std::uint64_t>(k.options.black_point_compensation) << 8) |
                      (static_cast<std::uint64_t>(k.options.exact_float) << 16);
    h ^= o + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

struct Entry {
  profile::Bytes source_bytes;
  profile::Bytes destination_bytes;
  SharedTransform transform;
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<Key, Entry, KeyHash> map;
};

Cache& the_cache() {
  static Cache CACHE;
  return CACHE;
}

bool same(const profile::Bytes& a, const profile::Bytes& b) { return a == b || *a == *b; }

CmsResult<SharedTransform> lookup_or_build(const profile::Profile& source,
                                           const profile::Profile& destination,
                                           TransformOptions options) {
  Key key{source.content_hash(), destination.content_hash(), options};
  profile::Bytes source_bytes = source.to_bytes();
  profile::Bytes destination_bytes = destination.to_bytes();
  Cache& cache = the_cache();
  bool collision = false;
  {
    std::lock_guard lock(cache.mutex);
    auto it = cache.map.find(key);
    if (it != cache.map.end()) {
      if (same(it->second.source_bytes, source_bytes) &&
          same(it->second.destination_bytes, destination_bytes)) {
        return it->second.transform;
      }
      collision = true;
    }
  }
  auto built = Transform::with_options(source, destination, options);
  if (!built) {
    return std::unexpected(built.error());
  }
  auto shared = std::make_shared<const Transform>(std::move(*built));
  if (collision) {
    return shared;
  }
  std::lock_guard lock(cache.mutex);
  if (cache.map.size() > MAX_ENTRIES) {
    cache.map.clear();
  }
  cache.map.insert_or_assign(key,
                             Entry{std::move(source_bytes), std::move(destination_bytes), shared});
  return shared;
}

}  // namespace

CmsResult<SharedTransform> cached(const profile::Profile& source,
                                  const profile::Profile& destination, TransformOptions options) {
  // Profiles without stored bytes are encoded here; that, the build and the map can run out of
  // memory.
  try {
    return lookup_or_build(source, destination, options);
  } catch (const std::bad_alloc&) {
    return std::unexpected(CmsError::out_of_memory());
  }
}

std::size_t cache_size() {
  Cache& cache = the_cache();
  std::lock_guard lock(cache.mutex);
  return cache.map.size();
}

}  // namespace ostrel::cms::transform
