// Contour tables and the offsets and gains of effect maps.
#include "compose/effects/luts.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/parallel.hpp"
#include "compose/adjust/tone.hpp"

namespace ostrel::compose::effects::paint {
namespace {

constexpr float DEG = 0.017453292f;

}  // namespace

namespace {

// The lookup itself, inlined into the loops over whole maps.
inline float lookup(const float* table, std::size_t n, float x) {
  if (n == 0 || std::isnan(x)) {
    return n == 0 ? x : NAN;
  }
  float p = std::clamp(x, 0.0f, 1.0f) * static_cast<float>(n - 1);
  auto i = static_cast<std::size_t>(static_cast<std::int64_t>(p));
  std::size_t j = std::min(i + 1, n - 1);
  return table[i] + (p - static_cast<float>(i)) * (table[j] - table[i]);
}

}  // namespace

float lut_at(std::span<const float> table, float x) {
  return lookup(table.data(), table.size(), x);
}

std::optional<Table> contour_lut(const doc::effects::Contour& contour) {
  const auto* custom = std::get_if<doc::effects::CustomContour>(&contour);
  if (custom == nullptr) {
    return std::nullopt;
  }
  return adjust::tone::contour_curve_lut(custom->points, custom->corners);
}

std::optional<Table> ranged_lut(const doc::effects::Contour& contour, float range) {
  std::optional<Table> base = contour_lut(contour);
  if (!std::isfinite(range)) {
    return base;
  }
  float r = std::max(range, 0.01f);
  if (!(r <= 1.0f && r < 0.999f)) {
    return base;
  }
  Table t(adjust::tone::TABLE_SIZE);
  for (std::size_t i = 0; i < t.size(); ++i) {
    float x = std::min(static_cast<float>(i) / 4095.0f / r, 1.0f);
    t[i] = base ? lut_at(*base, x) : x;
  }
  return t;
}

std::optional<Table> glow_lut(const doc::effects::Glow& glow) {
  return ranged_lut(glow.contour, glow.range);
}

std::optional<Table> satin_lut(const doc::effects::Satin& satin) {
  std::optional<Table> c = contour_lut(satin.contour);
  if (!c) {
    return std::nullopt;
  }
  std::size_t n = c->size();
  float last = n == 0 ? 1.0f : (*c)[n - 1];
  Table t(n);
  for (std::size_t i = 0; i < n; ++i) {
    t[i] = std::fabs((*c)[n - 1 - i] - last);
  }
  return t;
}

Table bevel_contour_lut(const doc::effects::Contour& contour) {
  if (auto t = contour_lut(contour)) {
    return std::move(*t);
  }
  return adjust::tone::identity_table();
}

void apply_lut(Map& map, const std::optional<Table>& table) {
  if (!table) {
    return;
  }
  const float* t = table->data();
  std::size_t n = table->size();
  float* v = map.values.data();
  constexpr std::size_t CHUNK = 16384;
  std::size_t count = map.values.size();
  base::parallel_for((count + CHUNK - 1) / CHUNK, [&](std::size_t c) {
    float* end = v + std::min(count, (c + 1) * CHUNK);
    // Maps hold long runs of one value (empty or solid areas): a value identical in every bit to
    // the one before takes the result computed for it.
    std::uint32_t last_bits = 0;
    float last = lookup(t, n, 0.0f);
    for (float* p = v + c * CHUNK; p != end; ++p) {
      auto bits = std::bit_cast<std::uint32_t>(*p);
      if (bits != last_bits) {
        last_bits = bits;
        last = lookup(t, n, *p);
      }
      *p = last;
    }
  });
}

std::pair<float, float> offset(float angle_degrees, float distance) {
  float a = angle_degrees * DEG;
  return {std::round(-std::cos(a) * distance), std::round(std::sin(a) * distance)};
}

std::pair<float, float> spread_split(float size, float spread) {
  return {std::round(size * spread), size * (1.0f - spread)};
}

std::array<float, 3> glow_gradient_gain(float range) {
  float g = 1.0f;
  if (std::isfinite(range)) {
    float r = std::clamp(range, 0.01f, 1.0f);
    g = r * r;
  }
  return {1.0f / g, 1.0f, g};
}

bool dissolves(const doc::effects::Effect& effect) {
  using ostrel::color::blend::BlendMode;
  namespace de = doc::effects;
  if (const auto* bevel = de::get_if<de::EffectKind::BevelEmboss>(effect)) {
    return bevel->highlight.blend == BlendMode::Dissolve ||
           bevel->shadow.blend == BlendMode::Dissolve;
  }
  return std::visit(
      [](const auto& e) {
        if constexpr (requires { e.common; }) {
          return e.common.blend == BlendMode::Dissolve;
        } else {
          return false;
        }
      },
      effect);
}

}  // namespace ostrel::compose::effects::paint
