// The ink model behind the synthetic coated CMYK profile: ink amounts to colour (Yule-Nielsen
// spectral Neugebauer on sixteen primaries with dot gain), its numerical inversion for a fixed
// black, separation with grey-component replacement under a total-ink limit, and the gamut
// boundary with its perceptual compression. Pure functions in double precision.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cms/math.hpp"

namespace ostrel::cms::synth {

struct CmykParams {
  std::string description;
  double tac = 3.0;  // total area coverage, sum of the four inks as fractions
  double gcr_start = 0.2;
  double k_max = 0.95;
  double gcr_exponent = 1.1;
  std::array<double, 4> dot_gain = {0.14, 0.14, 0.14, 0.17};
  std::size_t a2b_grid = 11;
  std::size_t b2a_grid = 21;
};

// The parameters of the coated profile with the given description.
CmykParams coated_params(std::string description);

using Inks = std::array<double, 4>;  // C, M, Y, K in 0..1
using Cmy = std::array<double, 3>;

struct CmykModel {
  std::array<math::Vec3, 16> primaries{};  // square roots of the primaries' XYZ
  std::array<double, 4> dot_gain{};
  math::Vec3 paper{};  // XYZ of bare paper

  static CmykModel coated(const std::array<double, 4>& dot_gain);
  math::Vec3 xyz(const Inks& inks) const;
  // Media-relative D50 Lab: paper is L* 100.
  math::Vec3 lab(const Inks& inks) const;
};

struct Solution {
  Cmy cmy{};
  double delta_e = 0.0;
};

// Clamps and lowers C, M, Y until their sum is within the limit (at most four rounds).
Cmy ink_limit(Cmy x, double limit);

// Levenberg-Marquardt search for C, M, Y reaching `target` with black fixed, from each start
// point in turn; stops early once a start point gets within delta E 0.001.
Solution solve_cmy(const CmykModel& model, const math::Vec3& target, std::span<const Cmy> starts,
                   double k, double limit);

struct Separation {
  Inks inks{};
  double delta_e = 0.0;
};

Separation separate(const CmykModel& model, const CmykParams& params, const math::Vec3& target,
                    std::optional<Cmy> warm_start);

// Gamut boundary: the largest chroma per L* bin and hue bin, smoothed.
struct Gbd {
  std::vector<double> chroma;  // l_bins x hue_bins, L bin major
  std::size_t l_bins = 41;
  std::size_t hue_bins = 72;
  double l_min = 100.0;

  static Gbd build(const CmykModel& model, double tac);
  math::Vec3 compress(const math::Vec3& lab) const;
};

}  // namespace ostrel::cms::synth
