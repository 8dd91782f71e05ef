// Stage lists from device values to the connection space and back, and gray profiles restated
// as RGB.
#include <new>
#include <string>

#include "cms/profile.hpp"

namespace ostrel::cms::profile {
namespace {

using namespace pipeline::stage;
using pipeline::Stage;

const Lut* choose(const std::array<std::optional<Lut>, 3>& tables, Intent i) {
  const auto& t = tables[intent::tag_index(i)];
  if (t) {
    return &*t;
  }
  return tables[0] ? &*tables[0] : nullptr;
}

Stage gray_matrix(std::vector<double> coefficients, std::size_t rows, std::size_t cols) {
  return Matrix{std::move(coefficients), std::vector<double>(rows, 0.0), rows, cols};
}

CmsResult<PcsStages> to_pcs(const Profile& self, Intent i) {
  if (const Lut* lut = choose(self.a2b, i)) {
    PcsStages out{lut->stages, self.pcs_is_lab ? Pcs::Lab : Pcs::Xyz};
    if (!self.pcs_is_lab) {
      out.stages.emplace_back(DecodeXyz{});
    } else if (lut->kind == LutKind::Lut16) {
      out.stages.emplace_back(DecodeLabV2{});
    } else {
      out.stages.emplace_back(DecodeLabV4{});
    }
    return out;
  }
  switch (self.color_space.kind) {
    case ColorSpace::Kind::Xyz:
      return PcsStages{{DecodeXyz{}}, Pcs::Xyz};
    case ColorSpace::Kind::Lab:
      return PcsStages{{DecodeLabV4{}}, Pcs::Lab};
    case ColorSpace::Kind::Rgb: {
      if (!self.colorants || !self.trc) {
        return std::unexpected(
            CmsError::unsupported("RGB profile without matrix/TRC or AToB tags"));
      }
      PcsStages out;
      out.stages.emplace_back(Curves{{(*self.trc)[0], (*self.trc)[1], (*self.trc)[2]}});
      out.stages.push_back(matrix3(*self.colorants));
      out.pcs = Pcs::Xyz;
      return out;
    }
    case ColorSpace::Kind::Gray: {
      if (!self.gray_trc) {
        return std::unexpected(CmsError::unsupported("gray profile without kTRC"));
      }
      PcsStages out;
      out.stages.emplace_back(Curves{{*self.gray_trc}});
      if (self.pcs_is_lab) {
        out.stages.push_back(gray_matrix({100.0, 0.0, 0.0}, 3, 1));
        out.pcs = Pcs::Lab;
      } else {
        out.stages.push_back(gray_matrix({0.9642, 1.0, 0.8249}, 3, 1));
        out.pcs = Pcs::Xyz;
      }
      return out;
    }
    default:
      return std::unexpected(
          CmsError::unsupported(self.color_space.name() + " profile without AToB tags"));
  }
}

CmsResult<PcsStages> from_pcs(const Profile& self, Intent i) {
  if (const Lut* lut = choose(self.b2a, i)) {
    PcsStages out;
    out.pcs = self.pcs_is_lab ? Pcs::Lab : Pcs::Xyz;
    if (!self.pcs_is_lab) {
      out.stages.emplace_back(EncodeXyz{});
    } else if (lut->kind == LutKind::Lut16) {
      out.stages.emplace_back(EncodeLabV2{});
    } else {
      out.stages.emplace_back(EncodeLabV4{});
    }
    out.stages.insert(out.stages.end(), lut->stages.begin(), lut->stages.end());
    return out;
  }
  switch (self.color_space.kind) {
    case ColorSpace::Kind::Xyz:
      return PcsStages{{EncodeXyz{}}, Pcs::Xyz};
    case ColorSpace::Kind::Lab:
      return PcsStages{{EncodeLabV4{}}, Pcs::Lab};
    case ColorSpace::Kind::Rgb: {
      if (!self.colorants || !self.trc) {
        return std::unexpected(
            CmsError::unsupported("RGB profile without matrix/TRC or BToA tags"));
      }
      auto inverse = math::invert(*self.colorants);
      if (!inverse) {
        return std::unexpected(CmsError::invalid("singular colorant matrix"));
      }
      PcsStages out;
      out.stages.push_back(matrix3(*inverse));
      out.stages.emplace_back(InverseCurves{{(*self.trc)[0], (*self.trc)[1], (*self.trc)[2]}});
      out.pcs = Pcs::Xyz;
      return out;
    }
    case ColorSpace::Kind::Gray: {
      if (!self.gray_trc) {
        return std::unexpected(CmsError::unsupported("gray profile without kTRC"));
      }
      PcsStages out;
      if (self.pcs_is_lab) {
        out.stages.push_back(gray_matrix({0.01, 0.0, 0.0}, 1, 3));
        out.pcs = Pcs::Lab;
      } else {
        out.stages.push_back(gray_matrix({0.0, 1.0, 0.0}, 1, 3));
        out.pcs = Pcs::Xyz;
      }
      out.stages.emplace_back(InverseCurves{{*self.gray_trc}});
      return out;
    }
    default:
      return std::unexpected(
          CmsError::unsupported(self.color_space.name() + " profile without BToA tags"));
  }
}

// Both directions copy the profile's tables, which can be large.
template <class F>
CmsResult<PcsStages> guarded(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return std::unexpected(CmsError::out_of_memory());
  }
}

}  // namespace

CmsResult<PcsStages> Profile::device_to_pcs(Intent i) const {
  return guarded([&] { return to_pcs(*this, i); });
}

CmsResult<PcsStages> Profile::pcs_to_device(Intent i) const {
  return guarded([&] { return from_pcs(*this, i); });
}

std::optional<Profile> Profile::gray_as_rgb() const {
  if (!gray_trc || pcs_is_lab) {
    return std::nullopt;
  }
  Profile p = *this;
  p.color_space = ColorSpace{ColorSpace::Kind::Rgb, 0};
  p.description = description + " (as RGB)";
  p.trc = std::array<curve::Curve, 3>{*gray_trc, *gray_trc, *gray_trc};
  double third = 1.0 / 3.0;
  p.colorants = math::Mat3{{{0.9642 / 3.0, 0.9642 / 3.0, 0.9642 / 3.0},
                            {third, third, third},
                            {0.8249 / 3.0, 0.8249 / 3.0, 0.8249 / 3.0}}};
  p.gray_trc.reset();
  p.a2b = {};
  p.b2a = {};
  p.encoded.reset();
  p.hash = HashCell();
  return p;
}

}  // namespace ostrel::cms::profile
