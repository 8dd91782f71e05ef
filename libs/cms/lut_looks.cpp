// The eight built-in looks: fixed colour formulas sampled into 33-point tables.
#include <algorithm>

#include "cms/lutfile.hpp"

namespace ostrel::cms::lutfile {
namespace {

float luma(const Rgb& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

float smooth(float x) {
  float t = std::clamp(x, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

Rgb warm(const Rgb& c) { return {0.92f * c[0] + 0.08f, 0.97f * c[1] + 0.02f, 0.85f * c[2]}; }

Rgb cool(const Rgb& c) { return {0.86f * c[0], 0.97f * c[1] + 0.01f, 0.9f * c[2] + 0.1f}; }

Rgb teal_orange(const Rgb& c) {
  float y = luma(c);
  float t = smooth(y);
  Rgb tint = {t, 0.62f * t + 0.5f * (1.0f - t), 0.3f * t + 0.55f * (1.0f - t)};
  Rgb out{};
  for (int k = 0; k < 3; ++k) {
    out[k] =
        0.75f * c[k] + 0.25f * std::min(1.1f * y * tint[k], 1.0f) + 0.3f * (smooth(c[k]) - c[k]);
  }
  return out;
}

Rgb bleach_bypass(const Rgb& c) {
  float y = luma(c);
  float s = smooth(y);
  Rgb out{};
  for (int k = 0; k < 3; ++k) {
    out[k] = 0.5f * (0.45f * c[k] + 0.55f * y) + 0.5f * s;
  }
  return out;
}

Rgb faded_film(const Rgb& c) {
  float y = luma(c);
  auto f = [y](float v) { return 0.84f * (0.8f * v + 0.2f * y) + 0.08f; };
  return {f(c[0]) + 0.02f, 0.96f * f(c[1]) + 0.02f, 0.88f * f(c[2]) + 0.02f};
}

Rgb day_for_night(const Rgb& c) {
  float y = luma(c);
  return {0.35f * y, 0.05f * c[1] + 0.45f * y, 0.15f * c[2] + 0.65f * y};
}

Rgb mono_contrast(const Rgb& c) {
  float v = smooth(smooth(luma(c)));
  return {v, v, v};
}

Rgb cross_process(const Rgb& c) {
  return {1.05f * smooth(c[0]), 1.1f * c[1] - 0.03f, 0.7f * c[2] + 0.15f};
}

struct Look {
  const char* id;
  const char* title;
  Rgb (*formula)(const Rgb&);
};

constexpr Look LOOKS[] = {
    {"warm", "Warm Filter", warm},
    {"cool", "Cool Filter", cool},
    {"tealOrange", "Teal & Orange", teal_orange},
    {"bleachBypass", "Bleach Bypass", bleach_bypass},
    {"fadedFilm", "Faded Film", faded_film},
    {"dayForNight", "Day for Night", day_for_night},
    {"monoContrast", "Mono High Contrast", mono_contrast},
    {"crossProcess", "Cross Process", cross_process},
};

}  // namespace

std::optional<LutFile> builtin(std::string_view id) {
  for (const Look& look : LOOKS) {
    if (id == look.id) {
      return LutFile::from_fn(look.title, 33, look.formula);
    }
  }
  return std::nullopt;
}

}  // namespace ostrel::cms::lutfile
