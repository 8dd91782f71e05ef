// Whether two profiles convert colours alike, whether a profile can be a conversion's
// destination, and the shared parse cache of profile bytes.
#include <cmath>
#include <mutex>

#include "cms/builtin.hpp"
#include "cms/profile.hpp"
#include "cms/transform.hpp"

namespace ostrel::cms::profile {

bool Profile::same_colors(const Profile& a, const Profile& b) {
  if (same_bytes(a, b)) {
    return true;
  }
  if (!(a.color_space == b.color_space) || a.color_space.kind == ColorSpace::Kind::Unknown) {
    return false;
  }
  std::size_t c = a.channels();
  if (c < 1 || c > 4) {
    return false;
  }
  const Profile& lab = builtin::profile(builtin::Builtin::LabD50);
  auto ta = transform::Transform::create(a, lab, Intent::RelativeColorimetric, false);
  auto tb = transform::Transform::create(b, lab, Intent::RelativeColorimetric, false);
  if (!ta || !tb) {
    return false;
  }
  std::size_t points = c <= 3 ? 17 : 9;
  std::size_t total = 1;
  for (std::size_t k = 0; k < c; ++k) {
    total *= points;
  }
  double step = static_cast<double>(points - 1);
  for (std::size_t t = 0; t < total; ++t) {
    std::array<float, 16> in{};
    std::size_t rest = t;
    for (std::size_t k = 0; k < c; ++k) {
      in[k] = static_cast<float>(static_cast<double>(rest % points) / step);
      rest /= points;
    }
    std::array<float, 16> oa{};
    std::array<float, 16> ob{};
    ta->eval(in, oa);
    tb->eval(in, ob);
    auto to_lab = [](const std::array<float, 16>& o) {
      return math::Vec3{o[0] * 100.0, o[1] * 255.0 - 128.0, o[2] * 255.0 - 128.0};
    };
    double d = math::delta_e76(to_lab(oa), to_lab(ob));
    if (!(d <= 0.5)) {
      return false;
    }
  }
  return true;
}

bool Profile::can_be_destination() const {
  for (Intent i : {Intent::Perceptual, Intent::RelativeColorimetric, Intent::Saturation}) {
    if (!pcs_to_device(i)) {
      return false;
    }
  }
  return true;
}

namespace {

struct ParseCache {
  std::mutex mutex;
  std::vector<
      std::pair<std::weak_ptr<const std::vector<std::uint8_t>>, std::shared_ptr<const Profile>>>
      entries;
};

ParseCache& parse_cache() {
  static ParseCache CACHE;
  return CACHE;
}

}  // namespace

CmsResult<std::shared_ptr<const Profile>> profile_from_bytes(const Bytes& bytes) {
  ParseCache& cache = parse_cache();
  {
    std::lock_guard lock(cache.mutex);
    std::erase_if(cache.entries, [](const auto& e) { return e.first.expired(); });
    for (const auto& e : cache.entries) {
      if (!e.first.owner_before(bytes) && !bytes.owner_before(e.first)) {
        return e.second;
      }
    }
  }
  auto parsed = Profile::parse(*bytes);
  if (!parsed) {
    return std::unexpected(parsed.error());
  }
  auto shared = std::make_shared<const Profile>(std::move(*parsed));
  std::lock_guard lock(cache.mutex);
  cache.entries.emplace_back(bytes, shared);
  return shared;
}

}  // namespace ostrel::cms::profile
