// Colour math in double precision.
#include "cms/math.hpp"

#include <cmath>

namespace ostrel::cms::math {

Vec3 lab_to_xyz(const Vec3& lab, const Vec3& white) {
  double fy = (lab[0] + 16.0) / 116.0;
  double fx = fy + lab[1] / 500.0;
  double fz = fy - lab[2] / 200.0;
  auto factor = [](double f) {
    double t3 = f * f * f;
    return t3 > EPSILON ? t3 : (116.0 * f - 16.0) / KAPPA;
  };
  return {factor(fx) * white[0], factor(fy) * white[1], factor(fz) * white[2]};
}

Vec3 xyz_to_lab(const Vec3& xyz, const Vec3& white) {
  auto f = [](double t) { return t > EPSILON ? std::cbrt(t) : (KAPPA * t + 16.0) / 116.0; };
  double fx = f(xyz[0] / white[0]);
  double fy = f(xyz[1] / white[1]);
  double fz = f(xyz[2] / white[2]);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

double s15f16_round(double x) { return std::round(x * 65536.0) / 65536.0; }

Vec3 s15f16_round(const Vec3& v) {
  return {s15f16_round(v[0]), s15f16_round(v[1]), s15f16_round(v[2])};
}

Vec3 d50_quantized() { return {63190.0 / 65536.0, 1.0, 54061.0 / 65536.0}; }

Mat3 identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

std::optional<Mat3> rgb_to_xyz_matrix(const Xy& red, const Xy& green, const Xy& blue,
                                      const Vec3& white) {
  Vec3 r = xy_to_xyz(red);
  Vec3 g = xy_to_xyz(green);
  Vec3 b = xy_to_xyz(blue);
  Mat3 p = {{{r[0], g[0], b[0]}, {r[1], g[1], b[1]}, {r[2], g[2], b[2]}}};
  auto inverse = invert(p);
  if (!inverse) {
    return std::nullopt;
  }
  Vec3 s = apply(*inverse, white);
  Mat3 out{};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      out[row][col] = p[row][col] * s[col];
    }
  }
  return out;
}

Mat3 mul(const Mat3& a, const Mat3& b) {
  Mat3 out{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 3; ++k) {
        sum += a[i][k] * b[k][j];
      }
      out[i][j] = sum;
    }
  }
  return out;
}

Vec3 apply(const Mat3& m, const Vec3& v) {
  Vec3 out{};
  for (int i = 0; i < 3; ++i) {
    out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  }
  return out;
}

std::optional<Mat3> invert(const Mat3& m) {
  double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  double c01 = m[1][0] * m[2][2] - m[1][2] * m[2][0];
  double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  double det = m[0][0] * c00 - m[0][1] * c01 + m[0][2] * c02;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) {
    return std::nullopt;
  }
  double inv = 1.0 / det;
  Mat3 out{};
  out[0][0] = c00 * inv;
  out[0][1] = -(m[0][1] * m[2][2] - m[0][2] * m[2][1]) * inv;
  out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
  out[1][0] = -c01 * inv;
  out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
  out[1][2] = -(m[0][0] * m[1][2] - m[0][2] * m[1][0]) * inv;
  out[2][0] = c02 * inv;
  out[2][1] = -(m[0][0] * m[2][1] - m[0][1] * m[2][0]) * inv;
  out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
  return out;
}

Mat3 bradford(const Vec3& source_white, const Vec3& destination_white) {
  static constexpr Mat3 M = {
      {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
  static constexpr Mat3 M_INV = {
      {{0.9869929054667123, -0.14705425642099013, 0.15996265166373125},
       {0.43230526972339456, 0.5183602715367776, 0.0492912282128556},
       {-0.008528664575177328, 0.04004282165408487, 0.9684866957875502}}};
  Vec3 src = apply(M, source_white);
  Vec3 dst = apply(M, destination_white);
  Mat3 d{};
  for (int i = 0; i < 3; ++i) {
    d[i][i] = dst[i] / src[i];
  }
  return mul(M_INV, mul(d, M));
}

double delta_e76(const Vec3& a, const Vec3& b) {
  double dl = a[0] - b[0];
  double da = a[1] - b[1];
  double db = a[2] - b[2];
  return std::sqrt(dl * dl + da * da + db * db);
}

Vec3 xy_to_xyz(const Xy& xy) { return {xy[0] / xy[1], 1.0, (1.0 - xy[0] - xy[1]) / xy[1]}; }

}  // namespace ostrel::cms::math
