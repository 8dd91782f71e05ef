// Tone curves of colour management: identity, gamma, ICC parametric functions and sampled
// tables, evaluated forwards and inverted. The exact numeric behaviour (single-precision table
// arithmetic, clamping, flat ends, tie-breaks of table inversion) is part of the contract:
// transforms, pixel loops and the profile writer all rely on it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace ostrel::cms::curve {

struct Identity {
  friend bool operator==(const Identity&, const Identity&) = default;
};
struct Gamma {
  double g = 1.0;
  friend bool operator==(const Gamma&, const Gamma&) = default;
};
// ICC parametric function of type `kind` (0..4); params are g, a, b, c, d, e, f (unused ones 0).
struct Parametric {
  std::uint16_t kind = 0;
  std::array<double, 7> params{};
  friend bool operator==(const Parametric&, const Parametric&) = default;
};
// Samples at inputs i / (n - 1), interpolated linearly; any values, any count.
struct Table {
  std::vector<float> samples;
  friend bool operator==(const Table&, const Table&) = default;
};

struct Curve {
  std::variant<Identity, Gamma, Parametric, Table> v;

  double eval64(double x) const;
  double eval_inverse64(double y) const;
  // n values eval64(i / (n - 1)) in single precision; n >= 2.
  std::vector<float> sample(std::size_t n) const;
  bool is_identity() const;
  // The inverse at each point: a table of two or more samples inverted through the table at the
  // point in single precision, any other curve through eval_inverse64.
  std::vector<float> inverse_table(std::span<const double> points) const;
  float inverse_at(double point) const;

  // Number of parameters of an ICC parametric type: 1, 3, 4, 5, and 7 for every type above 3.
  static std::size_t param_count(std::uint16_t kind);

  friend bool operator==(const Curve&, const Curve&) = default;
};

inline Curve identity() { return {Identity{}}; }
inline Curve gamma(double g) { return {Gamma{g}}; }
inline Curve parametric(std::uint16_t kind, const std::array<double, 7>& params) {
  return {Parametric{kind, params}};
}
inline Curve table(std::vector<float> samples) { return {Table{std::move(samples)}}; }

double para(std::uint16_t kind, const std::array<double, 7>& p, double x);
std::optional<double> para_inverse(std::uint16_t kind, const std::array<double, 7>& p, double y);
double numeric_inverse(std::uint16_t kind, const std::array<double, 7>& p, double y);

// Linear interpolation of a table in single precision, clamped to its ends (n >= 2).
float table_eval(std::span<const float> t, float x);
float table_inverse(std::span<const float> t, float y);
float table_inverse_with(std::span<const float> t, bool ascending, float y, float low_edge,
                         float high_edge);
// Normalised position of the last sample of the leading flat run (from_start) or of the first
// sample of the trailing flat run.
float edge_index(std::span<const float> t, bool from_start);

Curve srgb_trc();

}  // namespace ostrel::cms::curve
