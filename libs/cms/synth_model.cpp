// The synthetic coated CMYK ink model, its inversion and the gamut boundary.
#include "cms/synth_model.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ostrel::cms::synth {
namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

double squared(const math::Vec3& r) { return r[0] * r[0] + r[1] * r[1] + r[2] * r[2]; }

math::Vec3 residual(const CmykModel& model, const Cmy& x, double k, const math::Vec3& target) {
  math::Vec3 lab = model.lab({x[0], x[1], x[2], k});
  return {lab[0] - target[0], lab[1] - target[1], lab[2] - target[2]};
}

}  // namespace

CmykParams coated_params(std::string description) {
  CmykParams p;
  p.description = std::move(description);
  return p;
}

CmykModel CmykModel::coated(const std::array<double, 4>& dot_gain) {
  static constexpr std::array<math::Vec3, 8> LAB = {{{95, 0, -2},
                                                     {55, -37, -50},
                                                     {48, 74, -3},
                                                     {24, 22, -46},
                                                     {89, -5, 93},
                                                     {50, -65, 27},
                                                     {47, 68, 48},
                                                     {23, 0, 0}}};
  std::array<math::Vec3, 16> xyz{};
  for (std::size_t i = 0; i < 8; ++i) {
    xyz[i] = math::lab_to_xyz(LAB[i], math::D50);
  }
  math::Vec3 paper = xyz[0];
  math::Vec3 black = math::lab_to_xyz({16, 0, 0}, math::D50);
  for (std::size_t i = 0; i < 8; ++i) {
    for (int c = 0; c < 3; ++c) {
      double floor = 0.006 * paper[c];
      xyz[i + 8][c] = floor + (xyz[i][c] - floor) * (black[c] - floor) / (paper[c] - floor);
    }
  }
  CmykModel m;
  for (std::size_t i = 0; i < 16; ++i) {
    for (int c = 0; c < 3; ++c) {
      m.primaries[i][c] = std::sqrt(xyz[i][c]);
    }
  }
  m.dot_gain = dot_gain;
  m.paper = paper;
  return m;
}

math::Vec3 CmykModel::xyz(const Inks& inks) const {
  std::array<double, 4> v{};
  for (int k = 0; k < 4; ++k) {
    double x = clamp01(inks[k]);
    v[k] = clamp01(x + 4.0 * dot_gain[k] * x * (1.0 - x));
  }
  math::Vec3 sum{};
  for (unsigned i = 0; i < 16; ++i) {
    double w = 1.0;
    for (unsigned k = 0; k < 4; ++k) {
      w *= (i & (1u << k)) ? v[k] : 1.0 - v[k];
    }
    if (w == 0.0) {
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      sum[c] += w * primaries[i][c];
    }
  }
  return {sum[0] * sum[0], sum[1] * sum[1], sum[2] * sum[2]};
}

math::Vec3 CmykModel::lab(const Inks& inks) const {
  math::Vec3 x = xyz(inks);
  math::Vec3 relative{x[0] * 0.9642 / paper[0], x[1] * 1.0 / paper[1], x[2] * 0.8249 / paper[2]};
  return math::xyz_to_lab(relative, math::D50);
}

Cmy ink_limit(Cmy x, double limit) {
  for (int round = 0; round < 4; ++round) {
    for (double& v : x) {
      v = clamp01(v);
    }
    double sum = x[0] + x[1] + x[2];
    if (sum <= limit + 1e-12) {
      return x;
    }
    int n = 0;
    for (double v : x) {
      n += v > 0.0 ? 1 : 0;
    }
    double cut = (sum - limit) / std::max(n, 1);
    for (double& v : x) {
      if (v > 0.0) {
        v -= cut;
      }
    }
  }
  return x;
}

Solution solve_cmy(const CmykModel& model, const math::Vec3& target, std::span<const Cmy> starts,
                   double k, double limit) {
  Cmy best{0.0, 0.0, 0.0};
  double best_e = std::numeric_limits<double>::infinity();
  for (const Cmy& start : starts) {
    Cmy x = ink_limit(start, limit);
    math::Vec3 r = residual(model, x, k, target);
    double e = squared(r);
    double lambda = 0.001;
    int iterations = 0;
    while (true) {
      math::Mat3 j{};
      for (int col = 0; col < 3; ++col) {
        Cmy xp = x;
        xp[col] += 1e-5;
        math::Vec3 rp = residual(model, xp, k, target);
        for (int row = 0; row < 3; ++row) {
          j[row][col] = (rp[row] - r[row]) / 1e-5;
        }
      }
      math::Mat3 n{};
      math::Vec3 g{};
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
          double sum = 0.0;
          for (int row = 0; row < 3; ++row) {
            sum += j[row][a] * j[row][b];
          }
          n[a][b] = sum;
        }
        double sum = 0.0;
        for (int row = 0; row < 3; ++row) {
          sum += j[row][a] * r[row];
        }
        g[a] = -sum;
      }
      ++iterations;
      bool accepted = false;
      Cmy candidate{};
      math::Vec3 rc{};
      double ec = 0.0;
      for (int attempt = 0; attempt < 8; ++attempt) {
        math::Mat3 a = n;
        for (int d = 0; d < 3; ++d) {
          a[d][d] = n[d][d] + lambda * (n[d][d] + 1.0);
        }
        if (auto inverse = math::invert(a)) {
          math::Vec3 step = math::apply(*inverse, g);
          candidate = ink_limit({x[0] + step[0], x[1] + step[1], x[2] + step[2]}, limit);
          rc = residual(model, candidate, k, target);
          ec = squared(rc);
          if (ec < e) {
            accepted = true;
            break;
          }
        }
        lambda *= 10.0;
      }
      if (!accepted) {
        break;
      }
      double moved = 0.0;
      for (int c = 0; c < 3; ++c) {
        moved = std::max(moved, std::fabs(candidate[c] - x[c]));
      }
      x = candidate;
      r = rc;
      if (ec < 1e-10 || moved <= 1e-9) {
        e = ec;
        break;
      }
      lambda = std::max(0.3 * lambda, 1e-9);
      e = ec;
      if (iterations >= 60) {
        break;
      }
    }
    if (e < best_e) {
      best = x;
      best_e = e;
      if (e < 1e-6) {
        break;
      }
    }
  }
  return {best, std::sqrt(best_e)};
}

Separation separate(const CmykModel& model, const CmykParams& params, const math::Vec3& target,
                    std::optional<Cmy> warm_start) {
  std::vector<Cmy> starts;
  if (warm_start) {
    starts.push_back(*warm_start);
  }
  starts.insert(starts.end(), {Cmy{0.3, 0.3, 0.3}, Cmy{0.05, 0.05, 0.05}, Cmy{0.8, 0.8, 0.8},
                               Cmy{0.9, 0.2, 0.2}, Cmy{0.2, 0.9, 0.9}});
  Solution first = solve_cmy(model, target, starts, 0.0, 3.0);
  const Cmy& c0 = first.cmy;
  double grey = std::min({c0[0], c0[1], c0[2]});
  double k = 0.0;
  if (grey > params.gcr_start) {
    k = params.k_max *
        std::pow((grey - params.gcr_start) / (1.0 - params.gcr_start), params.gcr_exponent);
  }
  std::vector<Cmy> second;
  second.push_back({std::max(c0[0] - k, 0.0), std::max(c0[1] - k, 0.0), std::max(c0[2] - k, 0.0)});
  second.push_back(c0);
  second.insert(second.end(), starts.begin(), starts.end());
  Solution s = solve_cmy(model, target, second, k, std::max(params.tac - k, 0.0));
  return {{s.cmy[0], s.cmy[1], s.cmy[2], k}, s.delta_e};
}

Gbd Gbd::build(const CmykModel& model, double tac) {
  Gbd g;
  std::size_t cells = g.l_bins * g.hue_bins;
  std::vector<double> raw(cells, 0.0);
  const double two_pi = 2.0 * std::numbers::pi;
  for (int c = 0; c <= 20; ++c) {
    for (int m = 0; m <= 20; ++m) {
      for (int y = 0; y <= 20; ++y) {
        for (int k = 0; k <= 10; ++k) {
          Inks inks{c / 20.0, m / 20.0, y / 20.0, k / 10.0};
          if (inks[0] + inks[1] + inks[2] + inks[3] > tac + 1e-9) {
            continue;
          }
          math::Vec3 lab = model.lab(inks);
          double chroma = std::hypot(lab[1], lab[2]);
          double hue = std::atan2(lab[2], lab[1]);
          if (hue < 0.0) {
            hue += two_pi;
          }
          auto l_bin = static_cast<long>(std::clamp(std::round(lab[0] / 100.0 * 40.0), 0.0, 40.0));
          auto h_bin = static_cast<long>(std::round(hue / two_pi * 72.0)) % 72;
          double& cell =
              raw[static_cast<std::size_t>(l_bin) * g.hue_bins + static_cast<std::size_t>(h_bin)];
          cell = std::max(cell, chroma);
          g.l_min = std::min(g.l_min, lab[0]);
        }
      }
    }
  }
  auto neighbourhood = [&](const std::vector<double>& src, bool maximum) {
    std::vector<double> out(cells, 0.0);
    auto rows = static_cast<long>(g.l_bins);
    auto cols = static_cast<long>(g.hue_bins);
    for (long r = 0; r < rows; ++r) {
      for (long h = 0; h < cols; ++h) {
        double acc = 0.0;
        for (long dr = -1; dr <= 1; ++dr) {
          long rr = std::clamp(r + dr, 0L, rows - 1);
          for (long dh = -1; dh <= 1; ++dh) {
            long hh = (h + dh + cols) % cols;
            double v = src[static_cast<std::size_t>(rr * cols + hh)];
            acc = maximum ? std::max(acc, v) : acc + v;
          }
        }
        out[static_cast<std::size_t>(r * cols + h)] = maximum ? acc : acc / 9.0;
      }
    }
    return out;
  };
  g.chroma = neighbourhood(neighbourhood(raw, true), false);
  return g;
}

math::Vec3 Gbd::compress(const math::Vec3& lab) const {
  double l = l_min + (100.0 - l_min) * std::clamp(lab[0], 0.0, 100.0) / 100.0;
  double c = std::hypot(lab[1], lab[2]);
  if (c < 1e-9) {
    return {l, 0.0, 0.0};
  }
  const double two_pi = 2.0 * std::numbers::pi;
  double h = std::atan2(lab[2], lab[1]);
  double wrapped = std::fmod(h, two_pi);
  if (wrapped < 0.0) {
    wrapped += two_pi;
  }
  double p = wrapped / two_pi * static_cast<double>(hue_bins);
  double fi = std::floor(p);
  double f = p - fi;
  std::size_t i = static_cast<std::size_t>(fi) % hue_bins;
  std::size_t next = (i + 1) % hue_bins;
  double q = std::clamp(l / 100.0, 0.0, 1.0) * static_cast<double>(l_bins - 1);
  double fj = std::floor(q);
  double t = q - fj;
  auto j = static_cast<std::size_t>(fj);
  std::size_t next_row = std::min(j + 1, l_bins - 1);
  auto at = [&](std::size_t row, std::size_t col) { return chroma[row * hue_bins + col]; };
  double lower = at(j, i) + f * (at(j, next) - at(j, i));
  double upper = at(next_row, i) + f * (at(next_row, next) - at(next_row, i));
  double cmax = std::max(lower + t * (upper - lower), 0.001);
  double knee = 0.8 * cmax;
  double compressed = c;
  if (c > knee) {
    compressed = knee + (cmax - knee) * std::tanh((c - knee) / (cmax - knee));
  }
  return {l, compressed * std::cos(h), compressed * std::sin(h)};
}

}  // namespace ostrel::cms::synth
