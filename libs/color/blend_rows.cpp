// Row loops of the blend formulas: the mode is looked up once per row and its loop runs over the
// whole row.
//
// This file is built with -fno-trapping-math and -fno-math-errno: the formulas are written as
// selects between values that are all computed, and the compiler only turns such selects into
// vector blends when it may assume that an unused quotient raises no trap and that a square root
// need not set errno. Neither option changes a computed value (nothing here reads the
// floating-point exception flags or errno); the tests hold these loops to the scalar functions,
// built without them, bit for bit.
#include <algorithm>
#include <cassert>

#include "color/blend.hpp"
#include "color/blend_dispatch.hpp"
#include "color/vector_clones.hpp"

namespace ostrel::color::blend {

using detail::with_mode;

namespace {

// Row loops work on blocks of pixels split into planes (one array per channel), so that the
// per-pixel formula, which is free of branches once inlined, runs over plain arrays the compiler
// can vectorise. The planes are split from and joined back into interleaved pixels around it.
constexpr std::size_t BLOCK = 64;

template <std::size_t C>
struct Planes {
  float p[C][BLOCK];

  void split(const float* px, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t c = 0; c < C; ++c) {
        p[c][i] = px[i * C + c];
      }
    }
  }
  void join(float* px, std::size_t n) const {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t c = 0; c < C; ++c) {
        px[i * C + c] = p[c][i];
      }
    }
  }
};

template <BlendMode M, bool Atop>
OSTREL_VECTOR_CLONES void composite_loop(const float* b, const float* s, float opacity, float* out,
                                         std::size_t n) {
  Planes<4> pb;
  Planes<4> ps;
  Planes<4> po;
  for (std::size_t start = 0; start < n; start += BLOCK) {
    std::size_t m = std::min(BLOCK, n - start);
    pb.split(b + start * 4, m);
    ps.split(s + start * 4, m);
    for (std::size_t i = 0; i < m; ++i) {
      Rgba bb = {pb.p[0][i], pb.p[1][i], pb.p[2][i], pb.p[3][i]};
      Rgba ss = {ps.p[0][i], ps.p[1][i], ps.p[2][i], ps.p[3][i]};
      Rgba r =
          Atop ? kernel::composite_atop<M>(bb, ss, opacity) : kernel::composite<M>(bb, ss, opacity);
      po.p[0][i] = r[0];
      po.p[1][i] = r[1];
      po.p[2][i] = r[2];
      po.p[3][i] = r[3];
    }
    po.join(out + start * 4, m);
  }
}

template <BlendMode M, Range R>
OSTREL_VECTOR_CLONES void blend_loop(const float* b, const float* s, float* out, std::size_t n) {
  Planes<3> pb;
  Planes<3> ps;
  Planes<3> po;
  for (std::size_t start = 0; start < n; start += BLOCK) {
    std::size_t m = std::min(BLOCK, n - start);
    pb.split(b + start * 3, m);
    ps.split(s + start * 3, m);
    for (std::size_t i = 0; i < m; ++i) {
      Rgb bb = {pb.p[0][i], pb.p[1][i], pb.p[2][i]};
      Rgb ss = {ps.p[0][i], ps.p[1][i], ps.p[2][i]};
      Rgb r = R == Range::Hdr ? kernel::blend_rgb_hdr<M>(bb, ss)
                              : kernel::blend_rgb_within<M>(bb, ss, 1.0f);
      po.p[0][i] = r[0];
      po.p[1][i] = r[1];
      po.p[2][i] = r[2];
    }
    po.join(out + start * 3, m);
  }
}

}  // namespace

void composite_row(BlendMode mode, std::span<const float> backdrop, std::span<const float> source,
                   float opacity, std::span<float> out) {
  assert(backdrop.size() >= out.size() && source.size() >= out.size());
  std::size_t n = out.size() / 4;
  with_mode(mode, [&](auto m) {
    composite_loop<decltype(m)::value, false>(backdrop.data(), source.data(), opacity, out.data(),
                                              n);
  });
}

void composite_atop_row(BlendMode mode, std::span<const float> backdrop,
                        std::span<const float> source, float opacity, std::span<float> out) {
  assert(backdrop.size() >= out.size() && source.size() >= out.size());
  std::size_t n = out.size() / 4;
  with_mode(mode, [&](auto m) {
    composite_loop<decltype(m)::value, true>(backdrop.data(), source.data(), opacity, out.data(),
                                             n);
  });
}

void blend_rgb_row(BlendMode mode, Range range, std::span<const float> backdrop,
                   std::span<const float> source, std::span<float> out) {
  assert(backdrop.size() >= out.size() && source.size() >= out.size());
  std::size_t n = out.size() / 3;
  with_mode(mode, [&](auto m) {
    if (range == Range::Hdr) {
      blend_loop<decltype(m)::value, Range::Hdr>(backdrop.data(), source.data(), out.data(), n);
    } else {
      blend_loop<decltype(m)::value, Range::Standard>(backdrop.data(), source.data(), out.data(),
                                                      n);
    }
  });
}

}  // namespace ostrel::color::blend
