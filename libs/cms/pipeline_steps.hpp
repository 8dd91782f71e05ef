// The per-value arithmetic of pipeline stages, shared by the evaluation of one colour and the
// evaluation of blocks of colours so that both perform the same single-precision operations.
#pragma once

#include <cmath>

#include "cms/curve.hpp"

namespace ostrel::cms::pipeline::step {

inline constexpr float EPS = 216.0f / 24389.0f;
inline constexpr float KAPPA = 24389.0f / 27.0f;
inline constexpr float WX = 0.9642f;
inline constexpr float WZ = 0.8249f;
inline constexpr float V2_L = 100.390625f;
inline constexpr float V2_AB = 255.99609375f;
inline constexpr float XYZ_SCALE = 1.999969482421875f;

// NaN stays NaN.
inline float clamp01(float v) {
  if (v < 0.0f) {
    v = 0.0f;
  }
  if (v > 1.0f) {
    v = 1.0f;
  }
  return v;
}

inline float lab_lin(float f) {
  float f3 = f * f * f;
  return f3 > EPS ? f3 : (116.0f * f - 16.0f) / KAPPA;
}

inline float lab_f(float t) { return t > EPS ? std::cbrt(t) : (KAPPA * t + 16.0f) / 116.0f; }

inline float non_negative(float v) { return v > 0.0f ? v : 0.0f; }

inline void lab_to_xyz(float& c0, float& c1, float& c2) {
  float fy = (c0 + 16.0f) / 116.0f;
  float fx = fy + c1 / 500.0f;
  float fz = fy - c2 / 200.0f;
  c0 = WX * lab_lin(fx);
  c1 = lab_lin(fy);
  c2 = WZ * lab_lin(fz);
}

inline void xyz_to_lab(float& c0, float& c1, float& c2) {
  float fx = lab_f(non_negative(c0 / WX));
  float fy = lab_f(non_negative(c1));
  float fz = lab_f(non_negative(c2 / WZ));
  c0 = 116.0f * fy - 16.0f;
  c1 = 500.0f * (fx - fy);
  c2 = 200.0f * (fy - fz);
}

inline void decode_lab_v4(float& c0, float& c1, float& c2) {
  c0 = 100.0f * c0;
  c1 = 255.0f * c1 - 128.0f;
  c2 = 255.0f * c2 - 128.0f;
}

inline void encode_lab_v4(float& c0, float& c1, float& c2) {
  c0 = clamp01(c0 / 100.0f);
  c1 = clamp01((c1 + 128.0f) / 255.0f);
  c2 = clamp01((c2 + 128.0f) / 255.0f);
}

inline void decode_lab_v2(float& c0, float& c1, float& c2) {
  c0 = V2_L * c0;
  c1 = V2_AB * c1 - 128.0f;
  c2 = V2_AB * c2 - 128.0f;
}

inline void encode_lab_v2(float& c0, float& c1, float& c2) {
  c0 = clamp01(c0 / V2_L);
  c1 = clamp01((c1 + 128.0f) / V2_AB);
  c2 = clamp01((c2 + 128.0f) / V2_AB);
}

inline float decode_xyz(float v) { return XYZ_SCALE * v; }
inline float encode_xyz(float v) { return clamp01(v / XYZ_SCALE); }

// One curve of a Curves stage and of an InverseCurves stage on one value.
float forward(const curve::Curve& c, float v);
float inverse(const curve::Curve& c, float v);

}  // namespace ostrel::cms::pipeline::step
