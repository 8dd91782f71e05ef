// Profile buffers for the CMYK space cache, a few most recent kept.
#include "compose/profile_space.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace ostrel::compose {

namespace {

constexpr std::size_t KEPT = 8;

struct Kept {
  color::convert::ProfileBytes bytes;
  color::convert::CmykSpaceRef space;
};

}  // namespace

color::convert::CmykSpaceRef cmyk_space_of(const doc::SharedBytes& profile) {
  static std::mutex mutex;
  static std::vector<Kept> kept;
  const std::span<const std::uint8_t> bytes = profile.bytes();
  if (bytes.empty()) {
    return nullptr;
  }
  {
    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const auto& k = *kept[i].bytes;
      if (k.size() == bytes.size() &&
          (k.data() == bytes.data() || std::memcmp(k.data(), bytes.data(), k.size()) == 0)) {
        std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i),
                    kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return kept.front().space;
      }
    }
  }
  auto copy = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  auto space = color::convert::CmykSpace::for_profile(copy);
  std::lock_guard lock(mutex);
  kept.insert(kept.begin(), Kept{copy, space});
  if (kept.size() > KEPT) {
    kept.pop_back();
  }
  return space;
}

}  // namespace ostrel::compose
