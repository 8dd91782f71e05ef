// Colour spaces, device classes and the identity and capability queries of a profile.
#include "cms/profile.hpp"

#include <algorithm>
#include <string>

#include "cms/siphash.hpp"
#include "cms/write.hpp"

namespace ostrel::cms::profile {
namespace {

struct SpaceSig {
  ColorSpace::Kind kind;
  std::uint32_t sig;
  const char* name;
};

constexpr SpaceSig SPACES[] = {
    {ColorSpace::Kind::Xyz, sig("XYZ "), "Xyz"},   {ColorSpace::Kind::Lab, sig("Lab "), "Lab"},
    {ColorSpace::Kind::Luv, sig("Luv "), "Luv"},   {ColorSpace::Kind::YCbCr, sig("YCbr"), "YCbCr"},
    {ColorSpace::Kind::Yxy, sig("Yxy "), "Yxy"},   {ColorSpace::Kind::Rgb, sig("RGB "), "Rgb"},
    {ColorSpace::Kind::Gray, sig("GRAY"), "Gray"}, {ColorSpace::Kind::Hsv, sig("HSV "), "Hsv"},
    {ColorSpace::Kind::Hls, sig("HLS "), "Hls"},   {ColorSpace::Kind::Cmyk, sig("CMYK"), "Cmyk"},
    {ColorSpace::Kind::Cmy, sig("CMY "), "Cmy"},
};

struct ClassSig {
  ProfileClass::Kind kind;
  std::uint32_t sig;
  const char* name;
};

constexpr ClassSig CLASSES[] = {
    {ProfileClass::Kind::Input, sig("scnr"), "Input"},
    {ProfileClass::Kind::Display, sig("mntr"), "Display"},
    {ProfileClass::Kind::Output, sig("prtr"), "Output"},
    {ProfileClass::Kind::DeviceLink, sig("link"), "DeviceLink"},
    {ProfileClass::Kind::ColorSpace, sig("spac"), "ColorSpace"},
    {ProfileClass::Kind::Abstract, sig("abst"), "Abstract"},
    {ProfileClass::Kind::NamedColor, sig("nmcl"), "NamedColor"},
};

constexpr std::uint32_t CLR =
    (static_cast<std::uint32_t>('C') << 16) | (static_cast<std::uint32_t>('L') << 8) | 'R';

}  // namespace

ColorSpace ColorSpace::from_sig(std::uint32_t s) {
  for (const auto& e : SPACES) {
    if (e.sig == s) {
      return {e.kind, 0};
    }
  }
  if ((s & 0xFFFFFF) == CLR) {
    auto c = static_cast<char>(s >> 24);
    if (c >= '2' && c <= '9') {
      return {Kind::Color, static_cast<std::uint32_t>(c - '0')};
    }
    if (c >= 'A' && c <= 'F') {
      return {Kind::Color, static_cast<std::uint32_t>(c - 'A' + 10)};
    }
  }
  return {Kind::Unknown, s};
}

std::uint32_t ColorSpace::sig() const {
  if (kind == Kind::Unknown) {
    return value;
  }
  if (kind == Kind::Color) {
    char c = value < 10 ? static_cast<char>('0' + value) : static_cast<char>('A' + value - 10);
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 24) | CLR;
  }
  for (const auto& e : SPACES) {
    if (e.kind == kind) {
      return e.sig;
    }
  }
  return 0;
}

std::size_t ColorSpace::channels() const {
  switch (kind) {
    case Kind::Gray:
      return 1;
    case Kind::Cmyk:
      return 4;
    case Kind::Color:
      return value;
    case Kind::Unknown:
      return 0;
    default:
      return 3;
  }
}

std::string ColorSpace::name() const {
  if (kind == Kind::Color) {
    return "Color(" + std::to_string(value) + ")";
  }
  if (kind == Kind::Unknown) {
    return "Unknown(" + std::to_string(value) + ")";
  }
  for (const auto& e : SPACES) {
    if (e.kind == kind) {
      return e.name;
    }
  }
  return "Unknown";
}

ProfileClass ProfileClass::from_sig(std::uint32_t s) {
  for (const auto& e : CLASSES) {
    if (e.sig == s) {
      return {e.kind, 0};
    }
  }
  return {Kind::Unknown, s};
}

std::uint32_t ProfileClass::sig() const {
  if (kind == Kind::Unknown) {
    return value;
  }
  for (const auto& e : CLASSES) {
    if (e.kind == kind) {
      return e.sig;
    }
  }
  return 0;
}

std::string ProfileClass::name() const {
  if (kind == Kind::Unknown) {
    return "Unknown(" + std::to_string(value) + ")";
  }
  for (const auto& e : CLASSES) {
    if (e.kind == kind) {
      return e.name;
    }
  }
  return "Unknown";
}

HashCell::HashCell(const HashCell& other) { *this = other; }

HashCell& HashCell::operator=(const HashCell& other) {
  if (this != &other) {
    bool computed = other.ready();
    value_ = computed ? other.value_ : 0;
    ready_.store(computed, std::memory_order_release);
  }
  return *this;
}

Bytes Profile::to_bytes() const {
  if (encoded) {
    return encoded;
  }
  return std::make_shared<const std::vector<std::uint8_t>>(write::encode(*this));
}

Profile Profile::with_encoded_bytes() && {
  encoded.reset();
  hash = HashCell();
  encoded = std::make_shared<const std::vector<std::uint8_t>>(write::encode(*this));
  return std::move(*this);
}

std::uint64_t Profile::content_hash() const {
  return hash.get([this] {
    Bytes b = to_bytes();
    return cms::content_hash(*b);
  });
}

bool Profile::same_bytes(const Profile& a, const Profile& b) {
  if (a.encoded && a.encoded == b.encoded) {
    return true;
  }
  if (a.content_hash() != b.content_hash()) {
    return false;
  }
  Bytes x = a.to_bytes();
  Bytes y = b.to_bytes();
  return x == y || *x == *y;
}

math::Vec3 Profile::media_white() const {
  if (version[0] <= 3 && profile_class.kind == ProfileClass::Kind::Display) {
    return math::D50;
  }
  return white_point;
}

bool Profile::supports_intent(Intent i, bool to_connection) const {
  const auto& tables = to_connection ? a2b : b2a;
  if (tables[intent::tag_index(i)]) {
    return true;
  }
  return std::none_of(tables.begin(), tables.end(), [](const auto& t) { return t.has_value(); });
}

bool Profile::is_matrix_shaper() const {
  if (std::any_of(a2b.begin(), a2b.end(), [](const auto& t) { return t.has_value(); })) {
    return false;
  }
  return (colorants && trc) || gray_trc.has_value();
}

}  // namespace ostrel::cms::profile
