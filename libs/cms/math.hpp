// Small colour formulas shared across colour management: Lab and XYZ relative to a white,
// 3 x 3 matrix algebra, primaries to an RGB-to-XYZ matrix, Bradford adaptation, the CIE 1976
// difference and rounding to the s15Fixed16 grid. Pure, double precision, no allocation.
#pragma once

#include <array>
#include <optional>

namespace ostrel::cms::math {

using Vec3 = std::array<double, 3>;
// Stored by rows, m[row][column], acting on column vectors.
using Mat3 = std::array<std::array<double, 3>, 3>;
// A chromaticity (x, y).
using Xy = std::array<double, 2>;

inline constexpr double EPSILON = 216.0 / 24389.0;
inline constexpr double KAPPA = 24389.0 / 27.0;
inline constexpr Vec3 D50 = {0.9642, 1.0, 0.8249};

Vec3 lab_to_xyz(const Vec3& lab, const Vec3& white);
Vec3 xyz_to_lab(const Vec3& xyz, const Vec3& white);
double s15f16_round(double x);
Vec3 s15f16_round(const Vec3& v);
Vec3 d50_quantized();
std::optional<Mat3> rgb_to_xyz_matrix(const Xy& red, const Xy& green, const Xy& blue,
                                      const Vec3& white);
Mat3 mul(const Mat3& a, const Mat3& b);
Vec3 apply(const Mat3& m, const Vec3& v);
std::optional<Mat3> invert(const Mat3& m);
Mat3 bradford(const Vec3& source_white, const Vec3& destination_white);
double delta_e76(const Vec3& a, const Vec3& b);
Vec3 xy_to_xyz(const Xy& xy);
Mat3 identity();

}  // namespace ostrel::cms::math
