// The plane kernels of the block evaluation of pipelines, over eight-lane vectors. This file is
// included several times by pipeline_kernels.cpp, each time inside its own namespace compiled for
// one instruction set; it includes nothing itself and so has no include guard.
//
// The power function works in double precision with a relative error of about ten units in the
// last place of a double (table-reduced logarithm and exponential, short series), so
// rounding its result to single precision gives the correctly rounded float except when the exact
// power lies within that error of a rounding boundary: never more than one float unit away. Lanes
// it cannot treat (non-positive, subnormal or non-finite bases, results far out of range) are
// flagged, and the kernels recompute them with the curve step of the one-colour path.

// Lanes per vector: one register of the set (two on the baseline, four with AVX2, eight with
// AVX-512). Wider generic vectors would be split by the compiler, with poor code.
#if OSTREL_CMS_LANE_SET == 2
inline constexpr std::size_t W = 8;
#elif OSTREL_CMS_LANE_SET == 1
inline constexpr std::size_t W = 4;
#else
inline constexpr std::size_t W = 2;
#endif
static_assert(LANES % W == 0);

using D8 = double __attribute__((vector_size(8 * W)));
using F8 = float __attribute__((vector_size(4 * W)));
using I8 = std::int64_t __attribute__((vector_size(8 * W)));
using U8 = std::uint64_t __attribute__((vector_size(8 * W)));

[[gnu::always_inline]] inline D8 splat(double v) {
  D8 r;
  for (std::size_t k = 0; k < W; ++k) {
    r[k] = v;
  }
  return r;
}

[[gnu::always_inline]] inline I8 splat_i(std::int64_t v) {
  I8 r;
  for (std::size_t k = 0; k < W; ++k) {
    r[k] = v;
  }
  return r;
}

[[gnu::always_inline]] inline U8 splat_u(std::uint64_t v) {
  U8 r;
  for (std::size_t k = 0; k < W; ++k) {
    r[k] = v;
  }
  return r;
}

[[gnu::always_inline]] inline D8 load(const float* p) {
  F8 f;
  std::memcpy(&f, p, sizeof f);
  return __builtin_convertvector(f, D8);
}

// Rounds each lane to single precision, as a cast of a double to float does.
[[gnu::always_inline]] inline void store(float* p, D8 v) {
  F8 f = __builtin_convertvector(v, F8);
  std::memcpy(p, &f, sizeof f);
}

[[gnu::always_inline]] inline U8 bits(D8 v) { return (U8)v; }
[[gnu::always_inline]] inline D8 from_bits(U8 v) { return (D8)v; }

// Comparisons give all ones in a true lane; the casts keep one mask type for both compilers.
[[gnu::always_inline]] inline I8 ge(D8 a, D8 b) { return (I8)(a >= b); }
[[gnu::always_inline]] inline I8 gt(D8 a, D8 b) { return (I8)(a > b); }
[[gnu::always_inline]] inline I8 le(D8 a, D8 b) { return (I8)(a <= b); }
[[gnu::always_inline]] inline I8 lt(D8 a, D8 b) { return (I8)(a < b); }

[[gnu::always_inline]] inline D8 select(I8 mask, D8 yes, D8 no) {
  return from_bits((bits(yes) & (U8)mask) | (bits(no) & ~(U8)mask));
}

[[gnu::always_inline]] inline D8 magnitude(D8 v) {
  return from_bits(bits(v) & splat_u(0x7fffffffffffffff));
}

[[gnu::always_inline]] inline bool any(I8 mask) {
  std::int64_t r = 0;
  for (std::size_t k = 0; k < W; ++k) {
    r |= mask[k];
  }
  return r != 0;
}

// Finite and, once rounded to single precision, well inside the float range.
[[gnu::always_inline]] inline I8 moderate(D8 v) { return lt(magnitude(v), splat(0x1p127)); }

// W table entries at once: one gather instruction with AVX-512, W loads otherwise.
[[gnu::always_inline]] inline D8 gather(const double* table, U8 index) {
#if OSTREL_CMS_LANE_SET == 2
  // The masked form, whose lanes start defined.
  return (D8)_mm512_mask_i64gather_pd(_mm512_setzero_pd(), 0xff, (__m512i)index, table, 8);
#else
  D8 r;
  for (std::size_t k = 0; k < W; ++k) {
    r[k] = table[index[k]];
  }
  return r;
#endif
}

// u ** p where `ok` comes back true: u a positive normal double and |p log2 u| < 1000. Other
// lanes hold unspecified values. Only unsigned integer lanes, so no lane operation needs an
// instruction the narrower sets lack.
[[gnu::always_inline]] inline D8 power(D8 u, double p, const PowerTables& tab, I8& ok) {
  // u = 2^e m, m in [1, 2); c = 1 + j / 128 is the table point nearest m and r = m / c - 1, so
  // log2 u = e + log2 c + log1p(r) / ln 2 with |r| <= 1/256. The product m (1 / c) is rounded
  // once; what matters below is the absolute error of the logarithm, and that stays near 2^-53.
  const U8 ub = bits(u);
  const U8 mantissa = ub & splat_u(0x000fffffffffffff);
  const U8 j = (mantissa + splat_u(std::uint64_t{1} << 44)) >> 45;
  const D8 m = from_bits(mantissa | splat_u(0x3ff0000000000000));
  const D8 r = m * gather(tab.inv_c.data(), j) - splat(1.0);
  const D8 e = from_bits((ub >> 52) + splat_u(0x4330000000000000)) - splat(0x1p52 + 1023.0);
  const D8 r2 = r * r;
  const D8 q = (splat(-1.0 / 2.0) + r * splat(1.0 / 3.0)) +
               r2 * ((splat(-1.0 / 4.0) + r * splat(1.0 / 5.0)) + r2 * splat(-1.0 / 6.0));
  const D8 log2_m = gather(tab.log2_c.data(), j) + (r + r2 * q) * splat(1.4426950408889634);
  // p log2 u = p e + p log2 m. The product with e is exact for the leading 32 bits of p, so the
  // rounding of a large p e (deep shadows) stays out of the exponent.
  std::uint64_t p_bits;
  std::memcpy(&p_bits, &p, sizeof p);
  p_bits &= ~((std::uint64_t{1} << 21) - 1);
  double p_hi;
  std::memcpy(&p_hi, &p_bits, sizeof p_hi);
  const D8 t_hi = splat(p_hi) * e;
  const D8 t_lo = splat(p - p_hi) * e + splat(p) * log2_m;
  const D8 t = t_hi + t_lo;

  // 2^t = 2^n 2^(i / 64) e^y with 64 n + i the integer nearest 64 t and |y| <= ln 2 / 128; the
  // scaled differences are exact, so only t_lo's own rounding reaches y.
  const D8 shifted = splat(64.0) * t + splat(0x1.8p52);
  const D8 k = shifted - splat(0x1.8p52);
  const D8 y = ((splat(64.0) * t_hi - k) + splat(64.0) * t_lo) * splat(0.6931471805599453 / 64.0);
  const U8 kb = bits(shifted) - splat_u(0x4338000000000000);
  const U8 i = kb & splat_u(63);
  const D8 y2 = y * y;
  const D8 ey = (splat(1.0) + y) + y2 * ((splat(1.0 / 2.0) + y * splat(1.0 / 6.0)) +
                                         y2 * (splat(1.0 / 24.0) + y * splat(1.0 / 120.0)));
  // (k - i) / 64 = n goes straight into the exponent field.
  const U8 scale = (kb - i) << 46;

  ok = ge(u, splat(0x1p-1022)) & le(u, splat(0x1.fffffffffffffp1023)) &
       lt(magnitude(t), splat(1000.0));
  return from_bits(bits(gather(tab.exp2_i.data(), i) * ey) + scale);
}

// ---- Curve routes -------------------------------------------------------------------------
// The lanes of each power route. `bad` collects lanes for the scalar step.

struct SignedPowLanes {
  [[gnu::always_inline]] static D8 run(const Power& w, const PowerTables& tab, D8 x, I8& bad) {
    I8 ok;
    D8 r = power(magnitude(x), w.p, tab, ok);
    bad |= ~ok;
    return select(lt(x, splat(0.0)), -r, r);
  }
};

// u > 0 ? u^p : 0, where `taken` marks the lanes whose result uses it.
[[gnu::always_inline]] inline D8 positive_power(const Power& w, const PowerTables& tab, D8 u,
                                                I8 taken, I8& bad) {
  I8 ok;
  D8 r = power(u, w.p, tab, ok);
  I8 pos = gt(u, splat(0.0));
  bad |= taken & pos & ~ok;
  return select(pos, r, splat(0.0));
}

struct Para1Lanes {
  [[gnu::always_inline]] static D8 run(const Power& w, const PowerTables& tab, D8 x, I8& bad) {
    I8 on = ge(x, splat(w.threshold));
    D8 r = positive_power(w, tab, splat(w.a) * x + splat(w.b), on, bad);
    return select(on, r, splat(0.0));
  }
};

struct Para2Lanes {
  [[gnu::always_inline]] static D8 run(const Power& w, const PowerTables& tab, D8 x, I8& bad) {
    I8 on = ge(x, splat(w.threshold));
    D8 r = positive_power(w, tab, splat(w.a) * x + splat(w.b), on, bad);
    return select(on, splat(w.c) + r, splat(w.c));
  }
};

struct Para3Lanes {
  [[gnu::always_inline]] static D8 run(const Power& w, const PowerTables& tab, D8 x, I8& bad) {
    if (w.mirror) {
      bad |= lt(x, splat(0.0));
    }
    I8 on = ge(x, splat(w.threshold));
    D8 r = positive_power(w, tab, splat(w.a) * x + splat(w.b), on, bad);
    return select(on, r, splat(w.c) * x);
  }
};

struct Para4Lanes {
  [[gnu::always_inline]] static D8 run(const Power& w, const PowerTables& tab, D8 x, I8& bad) {
    I8 on = ge(x, splat(w.threshold));
    D8 r = positive_power(w, tab, splat(w.a) * x + splat(w.b), on, bad);
    return select(on, r + splat(w.e), splat(w.c) * x + splat(w.f));
  }
};

// The closed-form inverse of the power segment: u > 0 ? (u^(1/g) - b) / a : -b / a. The power
// is already within its error bound, so the division may become a product with 1 / a.
[[gnu::always_inline]] inline D8 root(const Power& w, const PowerTables& tab, D8 u, I8 taken,
                                      I8& bad) {
  I8 ok;
  D8 r = power(u, w.p, tab, ok);
  I8 pos = gt(u, splat(0.0));
  bad |= taken & pos & ~ok;
  return select(pos, (r - splat(w.b)) * splat(w.inv_a), splat(w.floor));
}

// The linear segment below the break, divided exactly as for one colour; a division is slow, so
// it is skipped when no lane of the group lies there.
[[gnu::always_inline]] inline D8 linear_below(const Power& w, D8 y, I8 on) {
  if (w.c_zero || !any(~on)) {
    return splat(0.0);
  }
  return y / splat(w.c);
}

struct InvPara1Lanes {
  [[gnu::always_inline]] static D8 run(const Power& w, const PowerTables& tab, D8 y, I8& bad) {
    return root(w, tab, y, splat_i(-1), bad);
  }
};

struct InvPara2Lanes {
  [[gnu::always_inline]] static D8 run(const Power& w, const PowerTables& tab, D8 y, I8& bad) {
    I8 low = le(y, splat(w.c));
    D8 r = root(w, tab, y - splat(w.c), ~low, bad);
    return select(low, splat(w.floor), r);
  }
};

struct InvPara3Lanes {
  [[gnu::always_inline]] static D8 run(const Power& w, const PowerTables& tab, D8 y, I8& bad) {
    if (w.mirror) {
      bad |= lt(y, splat(0.0));
    }
    I8 on = ge(y, splat(w.threshold));
    D8 r = root(w, tab, y, on, bad);
    return select(on, r, linear_below(w, y, on));
  }
};

struct InvPara4Lanes {
  [[gnu::always_inline]] static D8 run(const Power& w, const PowerTables& tab, D8 y, I8& bad) {
    I8 on = ge(y, splat(w.threshold));
    D8 r = root(w, tab, y - splat(w.e), on, bad);
    return select(on, r, linear_below(w, y - splat(w.f), on));
  }
};

// One plane through a power route, a lane group at a time; flagged lanes (and every lane whose
// input or result is extreme) take the one-colour step from their original value.
template <class Lanes>
[[gnu::always_inline]] inline void power_plane(const CurvePlan& plan, float* v, std::size_t n) {
  const PowerTables& tab = power_tables();
  for (std::size_t i = 0; i < n; i += W) {
    float original[W];
    std::memcpy(original, v + i, sizeof original);
    D8 x = load(v + i);
    I8 bad = ~moderate(x);
    D8 r = Lanes::run(plan.power, tab, x, bad);
    bad |= ~moderate(r);
    store(v + i, r);
    if (any(bad)) {
      for (std::size_t k = 0; k < W && i + k < n; ++k) {
        if (bad[k] != 0) {
          v[i + k] = plan.inverse ? step::inverse(*plan.curve, original[k])
                                  : step::forward(*plan.curve, original[k]);
        }
      }
    }
  }
}

void curve_plane(const CurvePlan& plan, float* v, std::size_t n) {
  switch (plan.route) {
    case Route::Skip:
      return;
    case Route::Value:
      for (std::size_t i = 0; i < n; ++i) {
        v[i] = plan.inverse ? step::inverse(*plan.curve, v[i]) : step::forward(*plan.curve, v[i]);
      }
      return;
    case Route::Table: {
      const auto& t = std::get<curve::Table>(plan.curve->v).samples;
      for (std::size_t i = 0; i < n; ++i) {
        v[i] = curve::table_eval(t, v[i]);
      }
      return;
    }
    case Route::TableInverse: {
      const auto& t = std::get<curve::Table>(plan.curve->v).samples;
      for (std::size_t i = 0; i < n; ++i) {
        v[i] = curve::table_inverse_with(t, plan.ascending, v[i], plan.low_edge, plan.high_edge);
      }
      return;
    }
    case Route::SignedPow:
      return power_plane<SignedPowLanes>(plan, v, n);
    case Route::Para1:
      return power_plane<Para1Lanes>(plan, v, n);
    case Route::Para2:
      return power_plane<Para2Lanes>(plan, v, n);
    case Route::Para3:
      return power_plane<Para3Lanes>(plan, v, n);
    case Route::Para4:
      return power_plane<Para4Lanes>(plan, v, n);
    case Route::InvPara1:
      return power_plane<InvPara1Lanes>(plan, v, n);
    case Route::InvPara2:
      return power_plane<InvPara2Lanes>(plan, v, n);
    case Route::InvPara3:
      return power_plane<InvPara3Lanes>(plan, v, n);
    case Route::InvPara4:
      return power_plane<InvPara4Lanes>(plan, v, n);
  }
}

// Each row's sum starts at its offset and adds the products in column order, in double
// precision, exactly as for one colour.
void matrix_planes(const stage::Matrix& m, const Planes& in, Planes& out, std::size_t groups) {
  for (std::size_t r = 0; r < m.rows; ++r) {
    for (std::size_t i = 0; i < groups; i += W) {
      D8 acc = splat(m.offset[r]);
      for (std::size_t c = 0; c < m.cols; ++c) {
        acc = acc + splat(m.matrix[r * m.cols + c]) * load(in[c].data() + i);
      }
      store(out[r].data() + i, acc);
    }
  }
}

// ---- Interleaved samples ------------------------------------------------------------------
// Fixed channel counts and strides let the compiler turn the transposition into shuffles.

template <std::size_t C, std::size_t S>
void split_fixed(const float* src, Planes& v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t c = 0; c < C; ++c) {
      v[c][i] = src[i * S + c];
    }
  }
}

template <std::size_t C, std::size_t S>
void join_fixed(const Planes& v, float* dst, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t c = 0; c < C; ++c) {
      dst[i * S + c] = v[c][i];
    }
  }
}

void split(const float* src, std::size_t stride, std::size_t channels, Planes& v, std::size_t n) {
  if (channels == 3 && stride == 3) {
    return split_fixed<3, 3>(src, v, n);
  }
  if (channels == 3 && stride == 4) {
    return split_fixed<3, 4>(src, v, n);
  }
  if (channels == 4 && stride == 4) {
    return split_fixed<4, 4>(src, v, n);
  }
  for (std::size_t c = 0; c < channels; ++c) {
    for (std::size_t i = 0; i < n; ++i) {
      v[c][i] = src[i * stride + c];
    }
  }
}

void join(const Planes& v, float* dst, std::size_t stride, std::size_t channels, std::size_t n) {
  if (channels == 3 && stride == 3) {
    return join_fixed<3, 3>(v, dst, n);
  }
  if (channels == 3 && stride == 4) {
    return join_fixed<3, 4>(v, dst, n);
  }
  if (channels == 4 && stride == 4) {
    return join_fixed<4, 4>(v, dst, n);
  }
  for (std::size_t c = 0; c < channels; ++c) {
    for (std::size_t i = 0; i < n; ++i) {
      dst[i * stride + c] = v[c][i];
    }
  }
}

#if OSTREL_CMS_LANE_SET == 2
constexpr const char* NAME = "avx512f";
#elif OSTREL_CMS_LANE_SET == 1
constexpr const char* NAME = "avx2";
#else
constexpr const char* NAME = "baseline";
#endif

constexpr Kernels KERNELS{NAME, &curve_plane, &matrix_planes, &split, &join};
