// The in-memory ICC profile (versions 2 and 4) and the shared vocabulary of colour management:
// colour spaces, device classes, lookup-table tags and the connection space of stage lists.
// Profiles are immutable once built (the content hash is filled once, safely) and are shared
// read-only between threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cms/curve.hpp"
#include "cms/error.hpp"
#include "cms/intent.hpp"
#include "cms/math.hpp"
#include "cms/pipeline.hpp"

namespace ostrel::cms::profile {

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Four-character signature as a big-endian number ("RGB " is 0x52474220).
constexpr std::uint32_t sig(const char (&s)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[3]));
}

struct ColorSpace {
  enum class Kind : std::uint8_t {
    Xyz,
    Lab,
    Luv,
    YCbCr,
    Yxy,
    Rgb,
    Gray,
    Hsv,
    Hls,
    Cmyk,
    Cmy,
    Color,    // n colours, 2..15, in `value`
    Unknown,  // the signature in `value`
  };
  Kind kind = Kind::Unknown;
  std::uint32_t value = 0;

  static ColorSpace from_sig(std::uint32_t s);
  std::uint32_t sig() const;
  // Gray 1, Cmyk 4, Color n, Unknown 0, every other space 3.
  std::size_t channels() const;
  // The debug name used in error texts: Cmyk, Color(6), Unknown(1094861636).
  std::string name() const;

  friend bool operator==(const ColorSpace&, const ColorSpace&) = default;
};

struct ProfileClass {
  enum class Kind : std::uint8_t {
    Input,
    Display,
    Output,
    DeviceLink,
    ColorSpace,
    Abstract,
    NamedColor,
    Unknown,  // the signature in `value`
  };
  Kind kind = Kind::Unknown;
  std::uint32_t value = 0;

  static ProfileClass from_sig(std::uint32_t s);
  std::uint32_t sig() const;
  // Display, ..., Unknown(1633841012).
  std::string name() const;

  friend bool operator==(const ProfileClass&, const ProfileClass&) = default;
};

// Tag encoding of a lookup table: lut8, lut16 (legacy Lab encoding) or lutAtoB / lutBtoA.
enum class LutKind : std::uint8_t { Lut8 = 0, Lut16 = 1, LutAb = 2 };

// One A2B or B2A tag decoded into stages working in the tag's encoded domain.
struct Lut {
  std::vector<pipeline::Stage> stages;
  std::size_t inputs = 0;
  std::size_t outputs = 0;
  LutKind kind = LutKind::LutAb;
};

enum class Pcs : std::uint8_t { Xyz, Lab };

struct PcsStages {
  std::vector<pipeline::Stage> stages;
  Pcs pcs = Pcs::Xyz;
};

// A 64-bit value computed at most once, safely from several threads; copies keep a computed
// value and start uncomputed otherwise.
class HashCell {
 public:
  HashCell() = default;
  HashCell(const HashCell& other);
  HashCell& operator=(const HashCell& other);
  template <class F>
  std::uint64_t get(F&& compute) const {
    if (ready_.load(std::memory_order_acquire)) {
      return value_;
    }
    std::lock_guard lock(mutex_);
    if (!ready_.load(std::memory_order_relaxed)) {
      value_ = compute();
      ready_.store(true, std::memory_order_release);
    }
    return value_;
  }
  bool ready() const { return ready_.load(std::memory_order_acquire); }

 private:
  mutable std::mutex mutex_;
  mutable std::uint64_t value_ = 0;
  mutable std::atomic<bool> ready_{false};
};

struct Profile {
  std::array<std::uint8_t, 2> version = {4, 0x30};
  ProfileClass profile_class{ProfileClass::Kind::Display, 0};
  ColorSpace color_space{ColorSpace::Kind::Rgb, 0};
  bool pcs_is_lab = false;
  Intent intent = Intent::Perceptual;
  math::Vec3 white_point = math::D50;
  std::optional<math::Vec3> black_point;
  std::optional<math::Mat3> chad;
  // Rows X, Y, Z; column j is the XYZ of colorant j.
  std::optional<math::Mat3> colorants;
  std::optional<std::array<curve::Curve, 3>> trc;
  std::optional<curve::Curve> gray_trc;
  std::array<std::optional<Lut>, 3> a2b;
  std::array<std::optional<Lut>, 3> b2a;
  std::string description;
  std::string cprt_text;
  Bytes encoded;
  HashCell hash;

  // Reads ICC bytes of version 2 or 4 within the reader's limits.
  static CmsResult<Profile> parse(std::span<const std::uint8_t> bytes);

  // The stored bytes, or a fresh encoding that is returned but not stored.
  Bytes to_bytes() const;
  // This profile with its bytes replaced by its own encoding and the hash reset.
  Profile with_encoded_bytes() &&;
  std::uint64_t content_hash() const;
  static bool same_bytes(const Profile& a, const Profile& b);
  std::size_t channels() const { return color_space.channels(); }
  math::Vec3 media_white() const;
  bool supports_intent(Intent intent, bool to_connection) const;
  bool is_matrix_shaper() const;

  CmsResult<PcsStages> device_to_pcs(Intent intent) const;
  CmsResult<PcsStages> pcs_to_device(Intent intent) const;
  // A gray matrix/TRC profile restated as an equivalent RGB profile; nothing for others.
  std::optional<Profile> gray_as_rgb() const;

  // Equal bytes, or colours that agree within delta E 0.5 on a grid of the device space.
  static bool same_colors(const Profile& a, const Profile& b);
  bool can_be_destination() const;
};

// Reader pieces, each taking the tag's bytes.
struct CurveElem {
  curve::Curve curve;
  std::size_t length = 0;
};
CmsResult<CurveElem> parse_curve(std::span<const std::uint8_t> tag);
CmsResult<std::vector<curve::Curve>> parse_curves_at(std::span<const std::uint8_t> tag,
                                                     std::size_t offset, std::size_t count);
CmsResult<Lut> parse_lut(std::span<const std::uint8_t> tag, bool device_side);
CmsResult<clut::Clut> lut_ab_clut(std::span<const std::uint8_t> tag, std::size_t offset,
                                  std::size_t inputs, std::size_t outputs);
std::string parse_text(std::span<const std::uint8_t> tag);
// Takes n curve samples from the calling thread's budget.
CmsResult<void> charge_curve_samples(std::size_t n);

// The shared parse cache: one parse per shared byte buffer (by identity, not content) while
// the buffer lives.
CmsResult<std::shared_ptr<const Profile>> profile_from_bytes(const Bytes& bytes);

}  // namespace ostrel::cms::profile
