// Construction of the built-in profiles.
#include "cms/builtin.hpp"

#include <cmath>
#include <mutex>
#include <new>

#include "cms/synth.hpp"

namespace ostrel::cms::builtin {
namespace {

using profile::ColorSpace;
using profile::Profile;
using profile::ProfileClass;

constexpr math::Xy D65_XY = {0.3127, 0.329};
constexpr math::Xy SRGB_R = {0.64, 0.33}, SRGB_G = {0.30, 0.60}, SRGB_B = {0.15, 0.06};
constexpr math::Xy P3_R = {0.68, 0.32}, P3_G = {0.265, 0.69}, P3_B = {0.15, 0.06};
constexpr math::Xy BT2020_R = {0.708, 0.292}, BT2020_G = {0.17, 0.797}, BT2020_B = {0.131, 0.046};

struct Entry {
  const char* id;
  const char* description;
};

constexpr Entry ENTRIES[12] = {
    {"srgb", "sRGB IEC61966-2.1"},
    {"display-p3", "Display P3"},
    {"ardora-rgb-compat", "Ardora RGB (1998)-compatible (Horrim Vellary)"},
    {"prophoto-compat", "ProPhoto RGB-compatible (ROMM primaries, Horrim Vellary)"},
    {"linear-srgb", "Linear sRGB (Horrim Vellary)"},
    {"aces-cg", "ACEScg (AP1, linear, Horrim Vellary)"},
    {"rec2020", "Rec. ITU-R BT.2020 (Horrim Vellary)"},
    {"gray-gamma-2.2", "Gray Gamma 2.2 (Horrim Vellary)"},
    {"sgray", "sGray (sRGB tone curve, Horrim Vellary)"},
    {"dot-gain-20-compat", "Dot Gain 20%-compatible (gamma 1.732, Horrim Vellary)"},
    {"lab-d50", "Lab D50 identity (Horrim Vellary)"},
    {"coated-cmyk", "Horrim Vellary Coated CMYK (synthetic, 300% TAC, medium GCR)"},
};

struct Alias {
  const char* text;
  Builtin value;
};

constexpr Alias ALIASES[] = {
    {"srgb", Builtin::Srgb},
    {"srgbiec61966", Builtin::Srgb},
    {"srgbiec6196621", Builtin::Srgb},
    {"p3", Builtin::DisplayP3},
    {"displayp3", Builtin::DisplayP3},
    {"ardorargb", Builtin::ArdoraRgbCompat},
    {"ardorargb1998", Builtin::ArdoraRgbCompat},
    {"ardorargbcompat", Builtin::ArdoraRgbCompat},
    {"clayrgb", Builtin::ArdoraRgbCompat},
    {"prophoto", Builtin::ProphotoCompat},
    {"prophotorgb", Builtin::ProphotoCompat},
    {"prophotocompat", Builtin::ProphotoCompat},
    {"romm", Builtin::ProphotoCompat},
    {"rommrgb", Builtin::ProphotoCompat},
    {"linear", Builtin::LinearSrgb},
    {"linearsrgb", Builtin::LinearSrgb},
    {"srgblinear", Builtin::LinearSrgb},
    {"acescg", Builtin::AcesCg},
    {"rec2020", Builtin::Rec2020},
    {"bt2020", Builtin::Rec2020},
    {"gray", Builtin::GrayGamma22},
    {"gamma22", Builtin::GrayGamma22},
    {"graygamma22", Builtin::GrayGamma22},
    {"sgray", Builtin::SGray},
    {"graysrgb", Builtin::SGray},
    {"dotgain", Builtin::DotGain20Compat},
    {"dotgain20", Builtin::DotGain20Compat},
    {"dotgain20compat", Builtin::DotGain20Compat},
    {"lab", Builtin::LabD50},
    {"labd50", Builtin::LabD50},
    {"cielab", Builtin::LabD50},
    {"cmyk", Builtin::CoatedCmyk},
    {"coatedcmyk", Builtin::CoatedCmyk},
    {"defaultcmyk", Builtin::CoatedCmyk},
    {"ostrelcoatedcmyk", Builtin::CoatedCmyk},
};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

curve::Curve rec709_trc() {
  return curve::parametric(
      3, {1.0 / 0.45, 1.0 / 1.099, 0.0900818926296633, 1.0 / 4.5, 0.081, 0.0, 0.0});
}

Profile base_record(std::string description, ColorSpace::Kind space) {
  Profile p;
  p.version = {4, 0x30};
  p.profile_class = {ProfileClass::Kind::Display, 0};
  p.color_space = {space, 0};
  p.pcs_is_lab = false;
  p.intent = Intent::Perceptual;
  p.description = std::move(description);
  p.cprt_text = synth::DEDICATION;
  p.white_point = math::d50_quantized();
  return p;
}

Profile lab_d50() {
  Profile p = base_record(ENTRIES[10].description, ColorSpace::Kind::Lab);
  p.profile_class = {ProfileClass::Kind::ColorSpace, 0};
  p.pcs_is_lab = true;
  profile::Lut identity;
  identity.stages.push_back(
      pipeline::stage::Curves{{curve::identity(), curve::identity(), curve::identity()}});
  identity.inputs = 3;
  identity.outputs = 3;
  identity.kind = profile::LutKind::LutAb;
  p.a2b[0] = identity;
  p.b2a[0] = identity;
  return std::move(p).with_encoded_bytes();
}

// The stored form of the coated profile: the generator's output with the profile's own
// description, encoded and read back, so the catalogue holds exactly what its bytes say.
Profile coated_from_generator() {
  Profile generated = synth::cmyk_profile(
      synth::coated_params("Ostrel Coated CMYK (synthetic, 300% TAC, medium GCR)"));
  auto parsed = Profile::parse(*generated.to_bytes());
  if (parsed) {
    return std::move(*parsed);
  }
  return synth::coated_cmyk();
}

}  // namespace

std::string_view id(Builtin b) { return ENTRIES[static_cast<std::size_t>(b)].id; }

std::string_view description(Builtin b) { return ENTRIES[static_cast<std::size_t>(b)].description; }

std::optional<Builtin> from_id(std::string_view text) {
  std::string n = normalize_id(text);
  for (const auto& a : ALIASES) {
    if (n == a.text) {
      return a.value;
    }
  }
  for (Builtin b : ALL) {
    if (equal_ignoring_case(text, description(b))) {
      return b;
    }
  }
  return std::nullopt;
}

Colorants colorants(const math::Xy& red, const math::Xy& green, const math::Xy& blue,
                    const math::Vec3& white) {
  auto m = math::rgb_to_xyz_matrix(red, green, blue, white);
  if (!m) {
    fatal("built-in primaries are independent");
  }
  Colorants out;
  math::Mat3 matrix = *m;
  if (std::fabs(white[0] - 0.9642) < 0.001 && std::fabs(white[2] - 0.8249) < 0.001) {
    math::Vec3 s = math::apply(matrix, {1.0, 1.0, 1.0});
    const double target[3] = {0.9642, 1.0, 0.8249};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        matrix[r][c] *= target[r] / s[r];
      }
    }
  } else {
    math::Mat3 a = math::bradford(white, math::D50);
    matrix = math::mul(a, matrix);
    for (auto& row : a) {
      for (double& v : row) {
        v = math::s15f16_round(v);
      }
    }
    out.chad = a;
  }
  for (auto& row : matrix) {
    for (double& v : row) {
      v = math::s15f16_round(v);
    }
  }
  math::Vec3 d50q = math::d50_quantized();
  for (int r = 0; r < 3; ++r) {
    double sum = matrix[r][0] + matrix[r][1] + matrix[r][2];
    int k = 0;
    for (int c = 1; c < 3; ++c) {
      if (std::fabs(matrix[r][c]) >= std::fabs(matrix[r][k])) {
        k = c;
      }
    }
    matrix[r][k] = math::s15f16_round(d50q[r] - sum + matrix[r][k]);
  }
  out.matrix = matrix;
  return out;
}

Profile rgb(std::string description, const math::Xy& red, const math::Xy& green,
            const math::Xy& blue, const math::Vec3& white, curve::Curve trc) {
  Colorants c = colorants(red, green, blue, white);
  Profile p = base_record(std::move(description), ColorSpace::Kind::Rgb);
  p.colorants = c.matrix;
  p.chad = c.chad;
  p.trc = std::array<curve::Curve, 3>{trc, trc, trc};
  return std::move(p).with_encoded_bytes();
}

Profile gray(std::string description, curve::Curve trc) {
  Profile p = base_record(std::move(description), ColorSpace::Kind::Gray);
  p.gray_trc = std::move(trc);
  return std::move(p).with_encoded_bytes();
}

Profile build(Builtin b) {
  std::string desc(description(b));
  math::Vec3 d65 = math::xy_to_xyz(D65_XY);
  switch (b) {
    case Builtin::Srgb:
      return rgb(desc, SRGB_R, SRGB_G, SRGB_B, d65, curve::srgb_trc());
    case Builtin::DisplayP3:
      return rgb(desc, P3_R, P3_G, P3_B, d65, curve::srgb_trc());
    case Builtin::ArdoraRgbCompat:
      return rgb(desc, {0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, d65, curve::gamma(2.19921875));
    case Builtin::ProphotoCompat:
      return rgb(desc, {0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}, {0.9642, 1.0, 0.8249},
                 curve::gamma(1.8));
    case Builtin::LinearSrgb:
      return rgb(desc, SRGB_R, SRGB_G, SRGB_B, d65, curve::gamma(1.0));
    case Builtin::AcesCg:
      return rgb(desc, {0.713, 0.293}, {0.165, 0.83}, {0.128, 0.044},
                 math::xy_to_xyz({0.32168, 0.33767}), curve::gamma(1.0));
    case Builtin::Rec2020:
      return rgb(desc, BT2020_R, BT2020_G, BT2020_B, d65, rec709_trc());
    case Builtin::GrayGamma22:
      return gray(desc, curve::gamma(2.2));
    case Builtin::SGray:
      return gray(desc, curve::srgb_trc());
    case Builtin::DotGain20Compat:
      return gray(desc, curve::gamma(1.732));
    case Builtin::LabD50:
      return lab_d50();
    case Builtin::CoatedCmyk:
      return coated_from_generator();
  }
  fatal("unknown built-in profile");
}

CmsResult<std::reference_wrapper<const Profile>> try_profile(Builtin b) {
  static std::array<std::once_flag, 12> ONCE;
  static std::array<std::optional<Profile>, 12> PROFILES;
  auto i = static_cast<std::size_t>(b);
  try {
    // A failed build leaves the cell empty; the next call builds again.
    std::call_once(ONCE[i], [&] { PROFILES[i] = build(b); });
  } catch (const std::bad_alloc&) {
    return std::unexpected(CmsError::out_of_memory());
  }
  return std::cref(*PROFILES[i]);
}

const Profile& profile(Builtin b) {
  auto p = try_profile(b);
  if (!p) {
    fatal("not enough memory for the built-in profiles");
  }
  return p->get();
}

const Profile* default_for(const ColorSpace& space) {
  switch (space.kind) {
    case ColorSpace::Kind::Lab:
      return &profile(Builtin::LabD50);
    case ColorSpace::Kind::Rgb:
      return &profile(Builtin::Srgb);
    case ColorSpace::Kind::Gray:
      return &profile(Builtin::DotGain20Compat);
    case ColorSpace::Kind::Cmyk:
      return &profile(Builtin::CoatedCmyk);
    default:
      return nullptr;
  }
}

const Profile& linear_gray() {
  static const Profile LINEAR_GRAY = gray("Linear Gray (Horrim Vellary)", curve::gamma(1.0));
  return LINEAR_GRAY;
}

std::optional<Profile> cicp_rgb(std::uint16_t primaries, std::uint16_t transfer,
                                bool float_linear) {
  const char* primaries_name = nullptr;
  math::Xy r{}, g{}, b{};
  switch (primaries) {
    case 1:
      primaries_name = "BT.709", r = SRGB_R, g = SRGB_G, b = SRGB_B;
      break;
    case 9:
      primaries_name = "Rec. ITU-R BT.2020", r = BT2020_R, g = BT2020_G, b = BT2020_B;
      break;
    case 12:
      primaries_name = "Display P3", r = P3_R, g = P3_G, b = P3_B;
      break;
    default:
      return std::nullopt;
  }
  if (primaries == 1) {
    if (float_linear || transfer == 8) {
      return profile(Builtin::LinearSrgb);
    }
    if (transfer == 13) {
      return profile(Builtin::Srgb);
    }
  }
  if (primaries == 9) {
    if (!float_linear && (transfer == 1 || transfer == 6 || transfer == 14 || transfer == 15)) {
      return profile(Builtin::Rec2020);
    }
    if (float_linear) {
      transfer = 8;
    }
  }
  std::optional<curve::Curve> trc;
  const char* curve_name = nullptr;
  if (primaries == 12 && float_linear) {
    trc = curve::gamma(1.0), curve_name = "linear";
  } else {
    if (primaries == 12 && transfer == 13) {
      return profile(Builtin::DisplayP3);
    }
    switch (transfer) {
      case 1:
      case 6:
      case 14:
      case 15:
        trc = rec709_trc(), curve_name = "BT.709 curve";
        break;
      case 4:
        trc = curve::gamma(2.2), curve_name = "gamma 2.2";
        break;
      case 5:
        trc = curve::gamma(2.8), curve_name = "gamma 2.8";
        break;
      case 8:
        trc = curve::gamma(1.0), curve_name = "linear";
        break;
      case 13:
        trc = curve::srgb_trc(), curve_name = "sRGB curve";
        break;
      default:
        return std::nullopt;
    }
  }
  std::string desc = std::string(primaries_name) + " " + curve_name + " (Horrim Vellary)";
  return rgb(std::move(desc), r, g, b, math::xy_to_xyz(D65_XY), std::move(*trc));
}

}  // namespace ostrel::cms::builtin
