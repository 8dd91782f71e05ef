// CMYK spaces of document profiles: the identity-keyed cache, the process-wide lookup and the
// user-facing text of a fallback.
#include "color/cmyk_cache.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include "color/cmyk_profiles.hpp"

namespace ostrel::color::convert {

namespace {

// The very same buffer: same control block and same address. A dead entry keeps its control block
// alive through the weak reference, so no new buffer can ever share it.
bool same_buffer(const std::weak_ptr<const std::vector<std::uint8_t>>& entry, const void* address,
                 const ProfileBytes& buffer) {
  return address == buffer.get() && !entry.owner_before(buffer) && !buffer.owner_before(entry);
}

}  // namespace

CmykSpaceCache::Outcome CmykSpaceCache::lookup(const ProfileBytes& profile) {
  if (!profile) {
    return std::unexpected(CmykFallback{CmykFallback::Reason::NoProfile, {}});
  }
  {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [](const Entry& e) { return e.buffer.expired(); });
    for (const Entry& e : entries_) {
      if (same_buffer(e.buffer, e.address, profile)) {
        return e.outcome;
      }
    }
  }
  Outcome outcome;
  try {
    outcome = build_(std::span<const std::uint8_t>(profile->data(), profile->size()));
  } catch (const std::exception& e) {
    outcome = std::unexpected(CmykFallback{CmykFallback::Reason::NoTransform, e.what()});
  }
  try {
    std::lock_guard lock(mutex_);
    entries_.push_back(Entry{profile, profile.get(), outcome});
  } catch (const std::exception&) {
    // Out of memory for the entry: the outcome still stands, it is only not remembered.
  }
  return outcome;
}

std::size_t CmykSpaceCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::expected<CmykSpaceRef, CmykFallback> CmykSpace::lookup(const ProfileBytes& profile) {
  static CmykSpaceCache CACHE(detail::build_cmyk_space);
  return CACHE.lookup(profile);
}

CmykSpaceRef CmykSpace::for_profile(const ProfileBytes& profile) {
  auto outcome = lookup(profile);
  return outcome ? *outcome : nullptr;
}

std::string message(const CmykFallback& fallback) {
  std::string text;
  switch (fallback.reason) {
    case CmykFallback::Reason::NoProfile:
      text = "The document has no colour profile";
      break;
    case CmykFallback::Reason::Unreadable:
      text = "The document's colour profile could not be read";
      break;
    case CmykFallback::Reason::NotCmyk:
      text = "The document's colour profile is not a CMYK profile";
      break;
    case CmykFallback::Reason::SameAsDefault:
      return "The document uses the built-in coated CMYK profile.";
    case CmykFallback::Reason::NoTransform:
      text = "No colour transform could be built for the document's colour profile";
      break;
  }
  if (!fallback.detail.empty()) {
    text += " (" + fallback.detail + ")";
  }
  text += cmyk_to_srgb_transform() && srgb_to_cmyk_transform()
              ? "; CMYK colours are converted with the built-in coated CMYK profile instead."
              : "; CMYK colours are converted with plain formulas instead.";
  return text;
}

}  // namespace ostrel::color::convert
