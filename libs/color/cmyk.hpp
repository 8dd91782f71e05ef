// CMYK conversions through the CMYK working space active on the calling thread.
//
// `cmyk_to_rgb` and `rgb_to_cmyk` take no profile: code working for a CMYK document obtains the
// document's space once (`CmykSpace::for_profile`) and runs its work inside `with_cmyk_space`;
// every conversion on that thread then goes through that space. A thread without a space uses the
// process-wide default transforms between the built-in coated CMYK and sRGB profiles, and where
// those cannot be built, the plain formulas `cmyk_to_rgb_naive` and `rgb_to_cmyk_naive`.
//
// Worker-pool tasks do not inherit the space: work split across the pool carries the space (or
// captures it with `active_cmyk_space`) and sets it again inside each task with
// `with_cmyk_space`. While a space is set, nested parallel work runs isolated, so a thread waiting
// for it never picks up an unrelated task that expects another space (or none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/parallel.hpp"
#include "color/convert.hpp"

namespace ostrel::color::convert {

// A document's ICC profile: shared immutable bytes. Spaces are cached by the identity of this
// buffer (not by its contents), for as long as the buffer lives.
using ProfileBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// One colour transform evaluated a colour at a time: a fixed number of f32 inputs to a fixed
// number of f32 outputs. Immutable; any number of threads may evaluate it at once. It holds the
// colour-management transform it was made from and calls it without allocating.
class CmykTransform {
 public:
  using Eval = void (*)(const void* state, const float* in, float* out);

  CmykTransform(std::shared_ptr<const void> state, Eval eval)
      : state_(std::move(state)), eval_(eval) {}

  // Wraps any transform type offering `eval_fast(span<const float>, span<float>) const`, reading
  // `In` values and writing `Out`.
  template <std::size_t In, std::size_t Out, class T>
  static CmykTransform wrap(std::shared_ptr<const T> transform) {
    return CmykTransform(std::move(transform), [](const void* state, const float* in, float* out) {
      static_cast<const T*>(state)->eval_fast(std::span<const float>(in, In),
                                              std::span<float>(out, Out));
    });
  }

  void eval(const float* in, float* out) const { eval_(state_.get(), in, out); }

 private:
  std::shared_ptr<const void> state_;
  Eval eval_;
};

// Why a document gets no CMYK space of its own (its conversions then use the defaults).
struct CmykFallback {
  enum class Reason : std::uint8_t {
    NoProfile,      // the document carries no profile
    Unreadable,     // the bytes are not a usable ICC profile
    NotCmyk,        // the profile's data colour space is not CMYK
    SameAsDefault,  // the profile is the built-in coated CMYK profile: nothing to warn about
    NoTransform,    // a transform to or from sRGB could not be built
  };
  Reason reason = Reason::NoProfile;
  std::string detail;  // colour management's own explanation, where it gave one

  friend bool operator==(const CmykFallback&, const CmykFallback&) = default;
};

// A sentence for the user saying why the document's profile is not used and what is used instead.
std::string message(const CmykFallback& fallback);

// The CMYK working space of one CMYK profile: relative colorimetric transforms with black-point
// compensation to and from sRGB, and the profile's content hash. Immutable and shared.
struct CmykSpace {
  CmykTransform to_srgb;    // 4 inputs, 3 outputs
  CmykTransform from_srgb;  // 3 inputs, 4 outputs
  std::uint64_t profile_hash = 0;

  // The space of a document's profile, or none (no buffer, unusable or non-CMYK profile, the
  // built-in coated profile itself, transforms that cannot be built). Never fails. Every buffer is
  // parsed at most once: the outcome is cached for as long as the buffer lives.
  static std::shared_ptr<const CmykSpace> for_profile(const ProfileBytes& profile);

  // The same, with the reason when there is no space, so that the interface can warn the user.
  static std::expected<std::shared_ptr<const CmykSpace>, CmykFallback> lookup(
      const ProfileBytes& profile);
};

using CmykSpaceRef = std::shared_ptr<const CmykSpace>;

// Profile-free formulas. Neither clamps.
inline Rgb cmyk_to_rgb_naive(Cmyk c) {
  float k = 1.0f - c[3];
  return {(1.0f - c[0]) * k, (1.0f - c[1]) * k, (1.0f - c[2]) * k};
}

// Full black generation; a NaN component is ignored by the maximum.
inline Cmyk rgb_to_cmyk_naive(Rgb rgb) {
  float k = 1.0f - std::fmax(std::fmax(rgb[0], rgb[1]), rgb[2]);
  if (k >= 0.999999f) {
    return {0.0f, 0.0f, 0.0f, 1.0f};
  }
  float d = 1.0f - k;
  return {((1.0f - rgb[0]) - k) / d, ((1.0f - rgb[1]) - k) / d, ((1.0f - rgb[2]) - k) / d, k};
}

// Ink values to sRGB through the active space, else the default transform, else the formula. The
// input is not clamped.
Rgb cmyk_to_rgb(Cmyk cmyk);

// sRGB to ink values. The active space and the default transform receive the input clamped to
// 0..1; the formula, the last resort, receives it unclamped.
Cmyk rgb_to_cmyk(Rgb rgb);

// The process-wide default transforms (built-in coated CMYK to sRGB and back), built on first
// need; null when they cannot be built, then for the life of the process.
const CmykTransform* cmyk_to_srgb_transform();
const CmykTransform* srgb_to_cmyk_transform();

// The calling thread's active space, or null.
CmykSpaceRef active_cmyk_space();

namespace detail {
bool has_active_cmyk_space();
CmykSpaceRef exchange_active_cmyk_space(CmykSpaceRef next);
void restore_active_cmyk_space(CmykSpaceRef saved) noexcept;

// Puts the previous space back when `with_cmyk_space` ends, also by an exception.
class Restore {
 public:
  explicit Restore(CmykSpaceRef saved) : saved_(std::move(saved)) {}
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;
  ~Restore() { restore_active_cmyk_space(std::move(saved_)); }

 private:
  CmykSpaceRef saved_;
};
}  // namespace detail

// Runs `work` on the calling thread with `space` active (null: no active space, so the defaults
// apply) and gives back what the work gives back. The previous space is active again afterwards.
template <class F>
decltype(auto) with_cmyk_space(const CmykSpaceRef& space, F&& work) {
  if (!space && !detail::has_active_cmyk_space()) {
    return std::invoke(std::forward<F>(work));
  }
  detail::Restore restore(detail::exchange_active_cmyk_space(space));
  using Result = std::invoke_result_t<F>;
  if constexpr (std::is_reference_v<Result>) {
    // The isolation helper passes values only; a reference travels as a pointer.
    auto* target =
        base::isolated([&] { return std::addressof(std::invoke(std::forward<F>(work))); });
    return static_cast<Result>(*target);
  } else {
    return base::isolated([&]() -> Result { return std::invoke(std::forward<F>(work)); });
  }
}

}  // namespace ostrel::color::convert
