// The effect pass: planes over the content's rectangle, painted in the fixed order of the passes.
#include "compose/effects/composite.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <variant>
#include <vector>

#include "compose/effects/alloc.hpp"
#include "compose/effects/bevel.hpp"
#include "compose/effects/distance.hpp"
#include "raster/memory.hpp"

namespace ostrel::compose::effects::composite {
namespace de = doc::effects;
using color::blend::BlendMode;

namespace {

using Plane = std::vector<float>;
using Pixels = std::vector<Rgba>;

// Four floats as one value of the compiler's vector extension (four pixels' values, or the
// channels of one pixel, through the same arithmetic side by side), and the lanes of a comparison
// of two (-1 where true, 0 where false).
typedef float Quad __attribute__((vector_size(16)));
typedef std::int32_t Lanes __attribute__((vector_size(16)));

// The large planes of one pass. They are kept per thread between calls, so that the tiles of a
// render do not each map, fault in and return fresh memory; a pass that runs while another is in
// progress on the same thread (work stolen during a wait) takes a set of its own.
struct Scratch {
  Plane shape;
  Plane interior;
  Plane map;
  Pixels outer;
  Pixels body;
  Pixels merged;  // the premerged body; the separate stroke part
  // Outside strokes.
  Pixels painted;
  Pixels sum;
  Plane acc;
  Plane mask;
  Plane cover;
  std::vector<std::uint8_t> hit;      // per chunk: the stroke at hand covers it
  std::vector<std::uint8_t> touched;  // per chunk: some stroke so far covers it
};

// Sets larger than this many pixels are not kept once the pass is done.
constexpr std::size_t KEEP_PIXELS = std::size_t{1} << 18;

// The pass runs over strips of about this many pixels: every step is a per-pixel rule, so a
// strip's planes stay in the core's cache from the first step to the write-back instead of each
// step sweeping the whole band through memory.
constexpr std::size_t STRIP_PIXELS = 4096;

std::vector<std::unique_ptr<Scratch>>& free_scratch() {
  thread_local std::vector<std::unique_ptr<Scratch>> pool;
  return pool;
}

class ScratchLease {
 public:
  ScratchLease() {
    auto& pool = free_scratch();
    if (!pool.empty()) {
      set_ = std::move(pool.back());
      pool.pop_back();
    }
  }
  ~ScratchLease() {
    if (set_ == nullptr || set_->body.capacity() > KEEP_PIXELS) {
      return;
    }
    try {
      free_scratch().push_back(std::move(set_));
    } catch (const std::bad_alloc&) {
      // Not kept; the set is freed with the lease.
    }
  }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;

  // The set, or null when not even its record can be had.
  Scratch* get() {
    if (set_ == nullptr) {
      try {
        set_ = std::make_unique<Scratch>();
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
    }
    return set_.get();
  }

 private:
  std::unique_ptr<Scratch> set_;
};

// `v` resized to n values (new ones `fill`), or an allocation error.
template <class T>
raster::Result<> fit(std::vector<T>& v, std::size_t n, const T& fill = T{}) {
  if (n > v.capacity()) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
      return std::unexpected(raster::Error::too_large());
    }
    if (auto admitted = raster::admit_reservation(n * sizeof(T)); !admitted) {
      return std::unexpected(admitted.error());
    }
  }
  try {
    v.resize(n, fill);
  } catch (const std::bad_alloc&) {
    return std::unexpected(raster::Error::out_of_memory(n * sizeof(T)));
  } catch (const std::length_error&) {
    return std::unexpected(raster::Error::too_large());
  }
  return {};
}

struct Pass {
  const doc::Layer& layer;
  PixelRegion content;
  const FxMaps& maps;
  const geom::Rect& frame;
  const pattern::PreparedPatterns& patterns;
  const ContentPart* part;
  const paint::PaintServices& services;
  Scratch* scratch = nullptr;
  std::vector<const de::Effect*> effects;  // enabled, in list order
  geom::Rect rect;
  std::size_t n = 0;
  double ref_x = 0;
  double ref_y = 0;

  float kmask(std::size_t i) const {
    return part != nullptr && i < part->weight.size() ? part->weight[i] : 1.0f;
  }
  float unite(std::size_t i, float a) const {
    if (part == nullptr || i >= part->pixels.size()) {
      return a;
    }
    float b = part->pixels[i][3];
    return (a + (1.0f - a) * b) * kmask(i);
  }
  // Map k of effect `index` cropped to the pass into the scratch map plane; null when the map is
  // missing.
  raster::Result<Plane*> map_of(std::size_t index, std::size_t k) const {
    if (index >= maps.maps.size() || k >= maps.maps[index].size()) {
      return static_cast<Plane*>(nullptr);
    }
    const Map& m = maps.maps[index][k];
    if (m.values.size() != maps.width * maps.height) {
      return static_cast<Plane*>(nullptr);
    }
    Plane& out = scratch->map;
    if (auto f = fit(out, n); !f) {
      return std::unexpected(f.error());
    }
    maps.crop_into(m, rect, out);
    return &out;
  }
  PixelRegion region(std::span<Rgba> px) const { return {px, rect}; }
};

float stroke_inner(const de::StrokeFx& s) { return de::stroke_widths(s.position, s.size).inside; }
float stroke_outer(const de::StrokeFx& s) { return de::stroke_widths(s.position, s.size).outside; }

void make_relative(Plane& m, const Plane& s) {
  // Four pixels at a time without branches: the quotient is made for every lane and kept only
  // inside the shape (a zero inside stays itself, 0 / s being 0 with its sign).
  const Quad one{1.0f, 1.0f, 1.0f, 1.0f};
  const Quad zero{};
  const Quad edge = zero + INSIDE_THRESHOLD;
  std::size_t n = std::min(m.size(), s.size());
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Quad v;
    Quad sh;
    std::memcpy(&v, m.data() + i, sizeof v);
    std::memcpy(&sh, s.data() + i, sizeof sh);
    Quad q = v / sh;
    q = one < q ? one : q;
    v = sh > edge ? q : zero;
    std::memcpy(m.data() + i, &v, sizeof v);
  }
  for (; i < n; ++i) {
    m[i] = inside(s[i]) ? std::min(m[i] / s[i], 1.0f) : 0.0f;
  }
}

// Bevels of one stage, last in the list first: highlight map, then shadow map.
raster::Result<> paint_bevels(const Pass& pass, std::span<Rgba> target, bevel::BevelPaint stage,
                              const Plane* relative_to) {
  for (std::size_t k = pass.effects.size(); k-- > 0;) {
    const auto* b = de::get_if<de::EffectKind::BevelEmboss>(*pass.effects[k]);
    if (b == nullptr || k >= pass.maps.bevel_paint.size() || pass.maps.bevel_paint[k] != stage) {
      continue;
    }
    for (std::size_t side = 0; side < 2; ++side) {
      auto m = pass.map_of(k, side);
      if (!m) {
        return std::unexpected(m.error());
      }
      if (!*m) {
        break;
      }
      if (relative_to != nullptr) {
        make_relative(**m, *relative_to);
      }
      const de::FxCommon& common = side == 0 ? b->highlight : b->shadow;
      const color::Color& colour = side == 0 ? b->highlight_color : b->shadow_color;
      paint::paint_color(pass.region(target), **m, paint::rgb(colour), common.blend, common.opacity,
                         pass.services);
    }
  }
  return {};
}

// The stroke's distance plane outside the shape, and whether the hard outline test applies.
const FloatPlane* outside_plane(const Pass& pass, float wo, bool& hard) {
  bool exact = distance::stroke_outside_exact(wo);
  hard = pass.layer.content.kind() == doc::ContentKind::Shape && !pass.maps.from_outline;
  const auto& plane = hard ? (exact ? pass.maps.outline_outside_exact : pass.maps.outline_outside)
                           : (exact ? pass.maps.outside_exact : pass.maps.outside);
  return plane ? &*plane : nullptr;
}

// Outside strokes work in chunks of this many pixels of the strip: a chunk no stroke covers is not
// copied, summed or merged, and a thin stroke covers few chunks.
constexpr std::size_t CHUNK = 64;

// The coverage of one outside stroke at every pixel of chunks [c0, c1): `cover` gets it, `mask` 1
// where it is above 0, `acc` the coverage so far; `hit` marks the chunks it covers. Returns
// whether it covers any pixel.
struct StrokeCoverage {
  const float* d;  // distances outwards
  const float* shape;
  const Rgba* body;
  float* acc;
  float* cover;
  float* mask;
  std::uint8_t* hit;
  float reach;  // outer width + 0.5
  float opacity;
  bool hard;
};

template <bool Dissolve>
bool stroke_coverage(const Pass& pass, const StrokeCoverage& s, std::size_t n) {
  const std::size_t w = pass.rect.width();
  // A pixel beyond the stroke's reach, or inside the shape where it leaves no room, has coverage
  // 0 and leaves the sums as they are; the shortcut needs a finite opacity (0 x opacity is 0).
  const bool shortcut = std::isfinite(s.opacity);
  bool covers = false;
  for (std::size_t c0 = 0; c0 < n; c0 += CHUNK) {
    std::size_t c1 = std::min(c0 + CHUNK, n);
    if (shortcut) {
      // The shortcut's test for the whole chunk at once, without branches (so that it runs on
      // several pixels side by side); most chunks lie wholly beyond the stroke or inside.
      const Quad one{1.0f, 1.0f, 1.0f, 1.0f};
      const Quad zero{};
      const Quad reach = zero + s.reach;
      const Quad edge = zero + INSIDE_THRESHOLD;
      const Quad tiny = zero + 1e-6f;
      const Lanes hard = Lanes{} - (s.hard ? 1 : 0);
      Lanes live{};
      std::size_t i = c0;
      for (; i + 4 <= c1; i += 4) {
        Quad d;
        Quad sh;
        std::memcpy(&d, s.d + i, sizeof d);
        std::memcpy(&sh, s.shape + i, sizeof sh);
        Quad room = one - (one < sh ? one : sh);
        Lanes none = (reach - d <= zero) | ((sh > edge) & (hard | (room <= tiny)));
        live |= ~none;
      }
      bool some = (live[0] | live[1] | live[2] | live[3]) != 0;
      for (; i < c1; ++i) {
        float sh = s.shape[i];
        float room = 1.0f - std::min(sh, 1.0f);
        some = some || !(s.reach - s.d[i] <= 0.0f || (inside(sh) && (s.hard || room <= 1e-6f)));
      }
      if (!some) {
        std::fill(s.cover + c0, s.cover + c1, 0.0f);
        std::fill(s.mask + c0, s.mask + c1, 0.0f);
        s.hit[c0 / CHUNK] = 0;
        continue;
      }
    }
    bool chunk = false;
    for (std::size_t i = c0; i < c1; ++i) {
      float v = std::clamp(s.reach - s.d[i], 0.0f, 1.0f);
      // Inside the shape the stroke shows only where the shape (softly) leaves room for it.
      const bool in = inside(s.shape[i]);
      const float k = std::max(1.0f - std::min(s.shape[i], 1.0f), 0.0f);
      if (shortcut && (v == 0.0f || (in && (s.hard || k <= 1e-6f)))) {
        s.cover[i] = 0.0f;
        s.mask[i] = 0.0f;
        continue;
      }
      if (in) {
        if (s.hard || k <= 1e-6f) {
          v = 0.0f;
        } else {
          float b = std::clamp(s.body[i][3], 0.0f, 1.0f);
          if (1.0f - b > 1e-6f) {
            v *= std::min(k / (1.0f - b), 1.0f);
          }
        }
      }
      v *= s.opacity;
      if constexpr (Dissolve) {
        auto x = static_cast<std::int32_t>(pass.rect.x0 + static_cast<std::int64_t>(i % w));
        auto y = static_cast<std::int32_t>(pass.rect.y0 + static_cast<std::int64_t>(i / w));
        v = v > 0.0f && paint::dissolves_in(pass.services, x, y, v) ? 1.0f : 0.0f;
      }
      float m = v * (1.0f - s.acc[i]);
      s.acc[i] += m;
      s.cover[i] = m;
      s.mask[i] = m > 0.0f ? 1.0f : 0.0f;
      chunk = chunk || m > 0.0f;
    }
    s.hit[c0 / CHUNK] = chunk ? 1 : 0;
    covers = covers || chunk;
  }
  return covers;
}

raster::Result<> outside_strokes(const Pass& pass, const std::vector<const de::StrokeFx*>& strokes,
                                 const Plane& shape, const Pixels& body, std::span<Rgba> outer) {
  bool any = std::any_of(strokes.begin(), strokes.end(),
                         [](const de::StrokeFx* s) { return stroke_outer(*s) > 0.0f; });
  if (!any) {
    return {};
  }
  std::size_t n = pass.n;
  std::size_t chunks = (n + CHUNK - 1) / CHUNK;
  Scratch& sc = *pass.scratch;
  for (Pixels* px : {&sc.painted, &sc.sum}) {
    if (auto f = fit(*px, n); !f) {
      return f;
    }
  }
  for (Plane* pl : {&sc.acc, &sc.mask, &sc.cover, &sc.map}) {
    if (auto f = fit(*pl, n); !f) {
      return f;
    }
  }
  for (std::vector<std::uint8_t>* fl : {&sc.hit, &sc.touched}) {
    if (auto f = fit(*fl, chunks); !f) {
      return f;
    }
  }
  std::fill(sc.acc.begin(), sc.acc.end(), 0.0f);
  std::fill(sc.touched.begin(), sc.touched.end(), std::uint8_t{0});
  // The outer buffer does not change until every stroke is summed, so each stroke paints over a
  // copy of it; copies and sums are only made in the chunks some stroke covers, and nothing reads
  // them elsewhere (each stroke paints only where its mask is 1).
  bool started = false;
  for (const de::StrokeFx* s : strokes) {
    float wo = stroke_outer(*s);
    if (!(wo > 0.0f)) {
      continue;
    }
    bool hard = false;
    const FloatPlane* d = outside_plane(pass, wo, hard);
    if (d == nullptr) {
      continue;
    }
    // The distances reach the coverage only through clamp(reach - d, 0, 1).
    pass.maps.crop_within(*d, wo + 0.5f, pass.rect, sc.map);
    bool dissolve = s->common.blend == BlendMode::Dissolve;
    StrokeCoverage cov{
        sc.map.data(),  shape.data(),  body.data(), sc.acc.data(),     sc.cover.data(),
        sc.mask.data(), sc.hit.data(), wo + 0.5f,   s->common.opacity, hard};
    bool covers =
        dissolve ? stroke_coverage<true>(pass, cov, n) : stroke_coverage<false>(pass, cov, n);
    // Without a covered pixel the stroke paints nothing and adds nothing.
    if (!covers) {
      continue;
    }
    started = true;
    for (std::size_t ch = 0; ch < chunks; ++ch) {
      if (sc.hit[ch] == 0) {
        continue;
      }
      std::size_t c0 = ch * CHUNK;
      std::size_t c1 = std::min(c0 + CHUNK, n);
      if (sc.touched[ch] == 0) {
        std::fill(sc.sum.begin() + static_cast<std::ptrdiff_t>(c0),
                  sc.sum.begin() + static_cast<std::ptrdiff_t>(c1), Rgba{0, 0, 0, 0});
        sc.touched[ch] = 1;
      }
      std::copy(outer.begin() + static_cast<std::ptrdiff_t>(c0),
                outer.begin() + static_cast<std::ptrdiff_t>(c1),
                sc.painted.begin() + static_cast<std::ptrdiff_t>(c0));
    }
    geom::Rect placed = pass.maps.stroke_frame(*s).value_or(pass.frame);
    BlendMode mode = dissolve ? BlendMode::Normal : s->common.blend;
    paint::paint_fx(pass.region(sc.painted), sc.mask, s->paint, placed, mode, pass.patterns,
                    pass.ref_x, pass.ref_y, 1.0f, pass.services);
    for (std::size_t ch = 0; ch < chunks; ++ch) {
      if (sc.hit[ch] == 0) {
        continue;
      }
      for (std::size_t i = ch * CHUNK, end = std::min(i + CHUNK, n); i < end; ++i) {
        float m = sc.cover[i];
        if (m > 0.0f) {
          const Rgba& p = sc.painted[i];
          Rgba& t = sc.sum[i];
          t[0] += m * p[0] * p[3];
          t[1] += m * p[1] * p[3];
          t[2] += m * p[2] * p[3];
          t[3] += m * p[3];
        }
      }
    }
  }
  // Coverage above 0 needs a pixel some stroke covered, in a chunk some stroke touched.
  if (!started) {
    return {};
  }
  for (std::size_t ch = 0; ch < chunks; ++ch) {
    if (sc.touched[ch] == 0) {
      continue;
    }
    for (std::size_t i = ch * CHUNK, end = std::min(i + CHUNK, n); i < end; ++i) {
      float a = sc.acc[i];
      if (!(a > 0.0f)) {
        continue;
      }
      float k = 1.0f - std::min(a, 1.0f);
      Rgba& o = outer[i];
      const Rgba& t = sc.sum[i];
      float alpha = k * o[3] + t[3];
      if (alpha > 0.0f) {
        o = {(t[0] + k * o[3] * o[0]) / alpha, (t[1] + k * o[3] * o[1]) / alpha,
             (t[2] + k * o[3] * o[2]) / alpha, std::min(alpha, 1.0f)};
      }
    }
  }
  return {};
}

// Effects of one kind, last in the list first, each with its index.
template <de::EffectKind K, class F>
raster::Result<> each_of(const Pass& pass, F&& f) {
  for (std::size_t k = pass.effects.size(); k-- > 0;) {
    if (const auto* e = de::get_if<K>(*pass.effects[k])) {
      if (auto r = f(k, *e); !r) {
        return r;
      }
    }
  }
  return {};
}

}  // namespace

bool premerges_layer(const doc::Layer& layer) {
  if (layer.advanced.blend_interior) {
    return false;
  }
  BlendMode mode = layer.blend;
  if (mode == BlendMode::PassThrough || mode == BlendMode::Dissolve) {
    return false;
  }
  if (mode != BlendMode::Normal) {
    return true;
  }
  for (const de::Effect& e : layer.effects.items) {
    if (!de::enabled(e)) {
      continue;
    }
    using K = de::EffectKind;
    switch (de::kind(e)) {
      case K::InnerShadow:
        if (de::get_if<K::InnerShadow>(e)->common.blend != BlendMode::Normal) {
          return true;
        }
        break;
      case K::InnerGlow:
        if (de::get_if<K::InnerGlow>(e)->common.blend != BlendMode::Normal) {
          return true;
        }
        break;
      case K::Satin:
        if (de::get_if<K::Satin>(e)->common.blend != BlendMode::Normal) {
          return true;
        }
        break;
      case K::ColorOverlay:
        if (de::get_if<K::ColorOverlay>(e)->common.blend != BlendMode::Normal) {
          return true;
        }
        break;
      case K::GradientOverlay:
        if (de::get_if<K::GradientOverlay>(e)->common.blend != BlendMode::Normal) {
          return true;
        }
        break;
      case K::PatternOverlay:
        if (de::get_if<K::PatternOverlay>(e)->common.blend != BlendMode::Normal) {
          return true;
        }
        break;
      case K::Stroke: {
        const auto* s = de::get_if<K::Stroke>(e);
        if (stroke_inner(*s) > 0.0f && s->common.blend != BlendMode::Normal) {
          return true;
        }
        break;
      }
      case K::BevelEmboss: {
        const auto* b = de::get_if<K::BevelEmboss>(e);
        if (!bevel::bevel_geom(*b).draws_nothing &&
            (b->highlight.blend != BlendMode::Normal || b->shadow.blend != BlendMode::Normal)) {
          return true;
        }
        break;
      }
      default:
        break;
    }
  }
  return false;
}

float shadow_see_through(const doc::Layer& layer) {
  if (static_cast<int>(layer.blend) > static_cast<int>(BlendMode::Dissolve)) {
    return 1.0f;
  }
  return 1.0f - std::clamp(layer.fill_opacity, 0.0f, 1.0f);
}

namespace {

// What one call decides once for all its strips.
struct Plan {
  float see_through = 0;
  float fill = 1;
  float body_fill = 1;   // the body's opacity factor
  bool relative = true;  // the body alpha is taken relative to the shape
  bool premerged = false;
  BlendMode body_mode = BlendMode::Normal;
  std::vector<const de::StrokeFx*> strokes;
  bool outside_strokes = false;
  float gamma = 1;
  // The layer's opacity is 1, its mode is not Dissolve and the content's rectangle is the
  // backdrop's: every strip is worked in the backdrop itself (the write-back keeps the new pixels).
  bool in_place = false;
  // Some overlay or inside stroke reads the interior mask.
  bool interior = true;
  // Nothing is painted on the body between its making and its clipping to the shape, so the two
  // run as one sweep.
  bool plain_body = false;
};

// Sizes every plane a strip of n pixels may use, so that no strip can fail once the first pixel
// of the backdrop has been written.
raster::Result<> reserve(Scratch& sc, std::size_t n, const Plan& plan, bool part) {
  for (Plane* p : {&sc.shape, &sc.interior, &sc.map}) {
    if (auto f = fit(*p, n); !f) {
      return f;
    }
  }
  if (auto f = fit(sc.body, n); !f) {
    return f;
  }
  if (!plan.in_place) {
    if (auto f = fit(sc.outer, n); !f) {
      return f;
    }
  }
  if (plan.premerged || part) {
    if (auto f = fit(sc.merged, n); !f) {
      return f;
    }
  }
  if (plan.outside_strokes) {
    for (Pixels* p : {&sc.painted, &sc.sum}) {
      if (auto f = fit(*p, n); !f) {
        return f;
      }
    }
    for (Plane* p : {&sc.acc, &sc.mask, &sc.cover}) {
      if (auto f = fit(*p, n); !f) {
        return f;
      }
    }
    for (std::vector<std::uint8_t>* p : {&sc.hit, &sc.touched}) {
      if (auto f = fit(*p, (n + CHUNK - 1) / CHUNK); !f) {
        return f;
      }
    }
  }
  return {};
}

// The write-back of one backdrop pixel at layer opacity o; transparent black where the mixed
// alpha is not above 0. Each colour channel is (old x old alpha + o (new x new alpha - old x old
// alpha)) / alpha, exactly as one channel at a time would compute it.
inline Rgba mixed(const Rgba& was, const Rgba& fresh, float o) {
  float a = was[3] + o * (fresh[3] - was[3]);
  if (!(a > 0.0f)) {
    return {0.0f, 0.0f, 0.0f, 0.0f};
  }
  Quad w{was[0], was[1], was[2], was[3]};
  Quad f{fresh[0], fresh[1], fresh[2], fresh[3]};
  Quad ow = w * was[3];
  Quad q = (ow + o * (f * fresh[3] - ow)) / a;
  return {q[0], q[1], q[2], a};
}

// The write-back at layer opacity 1, where the mixed pixel is exactly the new one (the old
// pixel's share is 0): the new pixel, or transparent black where its alpha is not above 0.
inline Rgba kept(const Rgba& fresh) {
  return fresh[3] > 0.0f ? fresh : Rgba{0.0f, 0.0f, 0.0f, 0.0f};
}

// The pixels of a buffer that is written back at opacity 1 in place: those whose alpha is not
// above 0 become transparent black.
void keep_in_place(std::span<Rgba> px) {
  // Four alphas are tested at once; a pixel is only rewritten in a group with one to clear.
  const Quad zero{};
  const std::size_t n = px.size();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    Quad a{px[i][3], px[i + 1][3], px[i + 2][3], px[i + 3][3]};
    Lanes shown = a > zero;
    if ((shown[0] & shown[1] & shown[2] & shown[3]) != 0) {
      continue;
    }
    for (std::size_t j = i; j < i + 4; ++j) {
      if (!(px[j][3] > 0.0f)) {
        px[j] = {0.0f, 0.0f, 0.0f, 0.0f};
      }
    }
  }
  for (; i < n; ++i) {
    if (!(px[i][3] > 0.0f)) {
      px[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    }
  }
}

// The write-back of one backdrop row segment at layer opacity o: `now` holds the new pixels, or
// is null where the segment lies outside the content (new and old are then the same pixel).
void write_back(Rgba* out, const Rgba* now, std::size_t count, float o) {
  if (o == 1.0f) {
    const Rgba* from = now != nullptr ? now : out;
    for (std::size_t i = 0; i < count; ++i) {
      out[i] = kept(from[i]);
    }
    return;
  }
  if (now == nullptr) {
    for (std::size_t i = 0; i < count; ++i) {
      out[i] = mixed(out[i], out[i], o);
    }
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = mixed(out[i], now[i], o);
  }
}

// The same for a Dissolve layer: the new pixel where the noise lets it through.
void dissolve_back(const paint::PaintServices& services, Rgba* out, const Rgba* now,
                   std::size_t count, std::int32_t x0, std::int32_t y, float o) {
  if (now == nullptr) {
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    auto x = static_cast<std::int32_t>(x0 + static_cast<std::int64_t>(i));
    if (paint::dissolves_in(services, x, y, o)) {
      out[i] = now[i];
    }
  }
}

// Every backdrop pixel of one strip back from the outer buffer at the layer's opacity; `rect` is
// the strip's part of the content (possibly empty), `outer` its pixels.
void write_strip(const doc::Layer& layer, const paint::PaintServices& services,
                 PixelRegion backdrop, const geom::Rect& rect, std::span<const Rgba> outer) {
  float o = layer.opacity;
  bool dissolve = layer.blend == BlendMode::Dissolve;
  std::size_t bw = backdrop.rect.width();
  std::size_t w = rect.width();
  geom::Rect meet = rect.intersect(backdrop.rect);
  for (std::int32_t y = backdrop.rect.y0; y < backdrop.rect.y1; ++y) {
    Rgba* row = backdrop.pixels.data() + static_cast<std::size_t>(y - backdrop.rect.y0) * bw;
    // Columns before, within and after the content.
    std::int32_t c0 = backdrop.rect.x0;
    std::int32_t c1 = backdrop.rect.x0;
    const Rgba* now = nullptr;
    if (!meet.is_empty() && y >= meet.y0 && y < meet.y1) {
      c0 = meet.x0;
      c1 = meet.x1;
      now = outer.data() + static_cast<std::size_t>(y - rect.y0) * w +
            static_cast<std::size_t>(meet.x0 - rect.x0);
    }
    struct Segment {
      std::int32_t x0;
      std::int32_t x1;
      const Rgba* now;
    };
    const Segment segments[3] = {
        {backdrop.rect.x0, c0, nullptr}, {c0, c1, now}, {c1, backdrop.rect.x1, nullptr}};
    for (const Segment& seg : segments) {
      if (seg.x1 <= seg.x0) {
        continue;
      }
      Rgba* out = row + (seg.x0 - backdrop.rect.x0);
      auto count = static_cast<std::size_t>(seg.x1 - seg.x0);
      if (dissolve) {
        dissolve_back(services, out, seg.now, count, seg.x0, y, o);
      } else {
        write_back(out, seg.now, count, o);
      }
    }
  }
}

// The shape as the content's alpha, and the body of a layer whose alpha is not taken relative to
// the shape: the content's colours with alpha f inside the shape and, with `clip`, times the
// shape's coverage (at most 1). One sweep over the content, four pixels at a time.
void shape_and_body(std::span<const Rgba> content, float f, bool clip, Plane& shape, Pixels& body) {
  const std::size_t n = std::min({content.size(), shape.size(), body.size()});
  const Quad one{1.0f, 1.0f, 1.0f, 1.0f};
  const Quad zero{};
  const Quad edge = zero + INSIDE_THRESHOLD;
  const Quad fill = zero + f;
  std::size_t i = 0;
  // The colour lanes of a pixel, kept while its alpha lane is replaced.
  const Lanes colour{-1, -1, -1, 0};
  for (; i + 4 <= n; i += 4) {
    Quad p0;
    Quad p1;
    Quad p2;
    Quad p3;
    std::memcpy(&p0, content.data() + i, sizeof p0);
    std::memcpy(&p1, content.data() + i + 1, sizeof p1);
    std::memcpy(&p2, content.data() + i + 2, sizeof p2);
    std::memcpy(&p3, content.data() + i + 3, sizeof p3);
    Quad sh{p0[3], p1[3], p2[3], p3[3]};
    std::memcpy(shape.data() + i, &sh, sizeof sh);
    Quad a = sh > edge ? fill : zero;
    if (clip) {
      a *= one < sh ? one : sh;
    }
    p0 = colour ? p0 : __builtin_shuffle(a, Lanes{0, 0, 0, 0});
    p1 = colour ? p1 : __builtin_shuffle(a, Lanes{1, 1, 1, 1});
    p2 = colour ? p2 : __builtin_shuffle(a, Lanes{2, 2, 2, 2});
    p3 = colour ? p3 : __builtin_shuffle(a, Lanes{3, 3, 3, 3});
    std::memcpy(body.data() + i, &p0, sizeof p0);
    std::memcpy(body.data() + i + 1, &p1, sizeof p1);
    std::memcpy(body.data() + i + 2, &p2, sizeof p2);
    std::memcpy(body.data() + i + 3, &p3, sizeof p3);
  }
  for (; i < n; ++i) {
    const Rgba& p = content[i];
    shape[i] = p[3];
    float a = inside(shape[i]) ? f : 0.0f;
    if (clip) {
      a *= std::min(shape[i], 1.0f);
    }
    body[i] = {p[0], p[1], p[2], a};
  }
}

// 3. Drop shadows, 4. outer glows, painted on `outer`. With `hiding`, the finished body hides
// the pixels where it is opaque: the Normal over at gamma 1 of a source of alpha 1 is the source
// itself, whatever lies below, so nothing is painted there.
raster::Result<> outer_effects(const Pass& pass, const Plan& plan, std::span<Rgba> outer,
                               const Plane& shape, const Pixels* hiding) {
  const std::size_t n = pass.n;
  const float fill = plan.fill;
  const paint::PaintServices& services = pass.services;
  // The map with every pixel the body hides set to 0 (and the others scaled by `cut` x shape).
  auto cut_map = [&](Plane& m, float cut) {
    if (hiding != nullptr && cut == 0.0f) {
      // Four pixels at a time: the map value, or 0 where the body's alpha is 1.
      const Pixels& body = *hiding;
      const Quad one{1.0f, 1.0f, 1.0f, 1.0f};
      const Quad zero{};
      std::size_t i = 0;
      for (; i + 4 <= n; i += 4) {
        Quad v;
        std::memcpy(&v, m.data() + i, sizeof v);
        Quad a{body[i][3], body[i + 1][3], body[i + 2][3], body[i + 3][3]};
        v = a == one ? zero : v;
        std::memcpy(m.data() + i, &v, sizeof v);
      }
      for (; i < n; ++i) {
        m[i] = body[i][3] == 1.0f ? 0.0f : m[i];
      }
    } else if (hiding != nullptr) {
      const Pixels& body = *hiding;
      for (std::size_t i = 0; i < n; ++i) {
        float v = m[i] * (1.0f - cut * shape[i]);
        m[i] = body[i][3] == 1.0f ? 0.0f : v;
      }
    } else if (cut != 0.0f) {
      for (std::size_t i = 0; i < n; ++i) {
        m[i] *= 1.0f - cut * shape[i];
      }
    }
  };
  auto r = each_of<de::EffectKind::DropShadow>(
      pass, [&](std::size_t k, const de::Shadow& s) -> raster::Result<> {
        auto m = pass.map_of(k, 0);
        if (!m || !*m) {
          return m ? raster::Result<>{} : std::unexpected(m.error());
        }
        // Without see-through the factor is 1 and the map stays as it is.
        cut_map(**m, s.knocks_out ? plan.see_through : 0.0f);
        paint::paint_color(pass.region(outer), **m, paint::rgb(s.color), s.common.blend,
                           s.common.opacity, services);
        return {};
      });
  if (!r) {
    return r;
  }
  return each_of<de::EffectKind::OuterGlow>(
      pass, [&](std::size_t k, const de::Glow& g) -> raster::Result<> {
        auto m = pass.map_of(k, 0);
        if (!m || !*m) {
          return m ? raster::Result<>{} : std::unexpected(m.error());
        }
        cut_map(**m, 1.0f - std::clamp(fill, 0.0f, 1.0f));
        paint::paint_glow(pass.region(outer), **m, g, pass.frame, pass.patterns, pass.ref_x,
                          pass.ref_y, services);
        return {};
      });
}

// The whole pass over one strip: `pass` holds the strip's content, part and rectangle (all
// planes of the scratch already sized for it), `backdrop` the rows of the backdrop it covers.
raster::Result<> draw_strip(Pass& pass, const Plan& plan, PixelRegion backdrop) {
  const doc::Layer& layer = pass.layer;
  const FxMaps& maps = pass.maps;
  const geom::Rect& frame = pass.frame;
  const pattern::PreparedPatterns& patterns = pass.patterns;
  const paint::PaintServices& services = pass.services;
  const ContentPart* part = pass.part;
  PixelRegion content = pass.content;
  Scratch* scratch = pass.scratch;
  const geom::Rect rect = pass.rect;
  const std::size_t n = pass.n;
  const std::size_t w = rect.width();
  const auto& adv = layer.advanced;
  const float fill = plan.fill;
  if (n == 0) {
    write_strip(layer, services, backdrop, rect, scratch->outer);
    return {};
  }

  // 1. The shape.
  Plane& shape = scratch->shape;
  if (auto f = fit(shape, n); !f) {
    return f;
  }
  Pixels& body = scratch->body;
  if (auto f = fit(body, n); !f) {
    return f;
  }
  // The shape is the content's own alpha and the body's alpha depends on nothing else: both are
  // made in one sweep over the content (step 5 below).
  const bool shape_body = adv.transparency_shapes && !maps.from_outline && part == nullptr;
  if (shape_body) {
    shape_and_body(content.pixels, plan.body_fill, plan.plain_body, shape, body);
  } else if (adv.transparency_shapes && !maps.from_outline) {
    // The content's own coverage, whatever the map holds.
    if (part == nullptr) {
      for (std::size_t i = 0; i < n; ++i) {
        shape[i] = content.pixels[i][3];
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        shape[i] = pass.unite(i, content.pixels[i][3]);
      }
    }
  } else {
    if (maps.shape.size() == maps.width * maps.height) {
      maps.crop_into(maps.shape, rect, shape);
    } else {
      std::fill(shape.begin(), shape.end(), 0.0f);
    }
    if (adv.transparency_shapes) {
      for (std::size_t i = 0; i < n; ++i) {
        shape[i] = std::max(shape[i], pass.unite(i, content.pixels[i][3]));
      }
    }
  }

  // 2. The outer buffer: the backdrop under the content's rectangle. The backdrop itself is only
  // written at the very end, so it still holds the old pixels there. At layer opacity 1 the
  // write-back keeps the new pixels, so a strip that covers exactly the backdrop's rows is worked
  // in the backdrop itself: nothing after the copy reads the old pixels.
  const bool in_place = plan.in_place && rect == backdrop.rect && backdrop.pixels.size() >= n;
  std::span<Rgba> outer;
  if (in_place) {
    outer = backdrop.pixels.first(n);
  } else {
    if (auto f = fit(scratch->outer, n); !f) {
      return f;
    }
    outer = scratch->outer;
    geom::Rect meet = rect.intersect(backdrop.rect);
    if (meet != rect) {
      std::fill(outer.begin(), outer.end(), Rgba{0, 0, 0, 0});
    }
    std::size_t bw = backdrop.rect.width();
    for (std::int32_t y = meet.y0; y < meet.y1; ++y) {
      const Rgba* from = backdrop.pixels.data() +
                         static_cast<std::size_t>(y - backdrop.rect.y0) * bw +
                         static_cast<std::size_t>(meet.x0 - backdrop.rect.x0);
      std::copy(
          from, from + meet.width(),
          outer.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y - rect.y0) * w +
                                                      static_cast<std::size_t>(meet.x0 - rect.x0)));
    }
  }

  // 3. Drop shadows, 4. outer glows: here when the body takes in what lies below, otherwise
  // once the body is made, so that the pixels it hides can be left out.
  const bool body_first = !(plan.premerged && services.over != nullptr);
  if (!body_first) {
    if (auto r = outer_effects(pass, plan, outer, shape, nullptr); !r) {
      return r;
    }
  }

  // 5. The body, its alpha relative to the shape (and, when nothing is painted on it, already
  // clipped to the shape as step 19 does).
  float f = plan.body_fill;
  bool rel = plan.relative;
  if (shape_body) {
    // Made with the shape.
  } else if (plan.plain_body) {
    for (std::size_t i = 0; i < n; ++i) {
      const Rgba& p = content.pixels[i];
      float a = 0.0f;
      if (inside(shape[i])) {
        a = rel ? f * std::min(p[3] * pass.kmask(i) / shape[i], 1.0f) : f;
      }
      a *= std::min(shape[i], 1.0f);
      body[i] = {p[0], p[1], p[2], a};
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      const Rgba& p = content.pixels[i];
      float a = 0.0f;
      if (inside(shape[i])) {
        a = rel ? f * std::min(p[3] * pass.kmask(i) / shape[i], 1.0f) : f;
      }
      body[i] = {p[0], p[1], p[2], a};
    }
  }

  // 6. Premerge: the body blended with what lies below before the interior effects.
  bool premerged = plan.premerged;
  if (premerged && services.over != nullptr) {
    Pixels& merged = scratch->merged;
    if (auto fm = fit(merged, n); !fm) {
      return fm;
    }
    std::copy(outer.begin(), outer.end(), merged.begin());
    services.over(layer.blend, merged, body, 1.0f, plan.gamma);
    std::swap(body, merged);
  }

  // 7. Strokes; 8. the interior mask.
  const std::vector<const de::StrokeFx*>& strokes = plan.strokes;
  Plane& interior = scratch->interior;
  if (auto fi = fit(interior, n); !fi) {
    return fi;
  }
  if (plan.interior) {
    for (std::size_t i = 0; i < n; ++i) {
      interior[i] = inside(shape[i]) ? 1.0f : 0.0f;
    }
  }

  // 9.-11. Overlays.
  (void)each_of<de::EffectKind::PatternOverlay>(
      pass, [&](std::size_t, const de::PatternOverlay& o) -> raster::Result<> {
        auto placement = pattern::Placement::anchored(o.link, pass.ref_x, pass.ref_y, o.phase.first,
                                                      o.phase.second, o.scale, o.angle);
        paint::paint_pattern(pass.region(body), interior, patterns, o.name, o.id, placement,
                             o.common.opacity, o.common.blend, services);
        return {};
      });
  (void)each_of<de::EffectKind::GradientOverlay>(
      pass, [&](std::size_t, const de::GradientOverlay& o) -> raster::Result<> {
        paint::paint_gradient(pass.region(body), interior, o.gradient, frame, o.common.blend,
                              o.common.opacity, services);
        return {};
      });
  (void)each_of<de::EffectKind::ColorOverlay>(
      pass, [&](std::size_t, const de::ColorOverlay& o) -> raster::Result<> {
        paint::paint_color(pass.region(body), interior, paint::rgb(o.color), o.common.blend,
                           o.common.opacity, services);
        return {};
      });

  // 12. Satins, 13. inner glows.
  auto r = each_of<de::EffectKind::Satin>(
      pass, [&](std::size_t k, const de::Satin& s) -> raster::Result<> {
        auto m = pass.map_of(k, 0);
        if (!m || !*m) {
          return m ? raster::Result<>{} : std::unexpected(m.error());
        }
        make_relative(**m, shape);
        paint::paint_color(pass.region(body), **m, paint::rgb(s.color), s.common.blend,
                           s.common.opacity, services);
        return {};
      });
  if (r) {
    r = each_of<de::EffectKind::InnerGlow>(
        pass, [&](std::size_t k, const de::Glow& g) -> raster::Result<> {
          auto m = pass.map_of(k, 0);
          if (!m || !*m) {
            return m ? raster::Result<>{} : std::unexpected(m.error());
          }
          make_relative(**m, shape);
          paint::paint_glow(pass.region(body), **m, g, frame, patterns, pass.ref_x, pass.ref_y,
                            services);
          return {};
        });
  }
  if (!r) {
    return r;
  }

  // 14. Fill opacity fades what is painted so far when the interior blends with the layer; inner
  // shadows come after it.
  if (adv.blend_interior && fill < 1.0f) {
    for (Rgba& p : body) {
      p[3] *= std::max(fill, 0.0f);
    }
  }
  r = each_of<de::EffectKind::InnerShadow>(
      pass, [&](std::size_t k, const de::Shadow& s) -> raster::Result<> {
        auto m = pass.map_of(k, 0);
        if (!m || !*m) {
          return m ? raster::Result<>{} : std::unexpected(m.error());
        }
        make_relative(**m, shape);
        paint::paint_color(pass.region(body), **m, paint::rgb(s.color), s.common.blend,
                           s.common.opacity, services);
        return {};
      });
  if (!r) {
    return r;
  }

  // 16. The separate stroke part over the body.
  if (part != nullptr && services.over != nullptr) {
    Pixels& src = scratch->merged;
    if (auto fm = fit(src, n); !fm) {
      return fm;
    }
    std::fill(src.begin(), src.end(), Rgba{0, 0, 0, 0});
    for (std::size_t i = 0; i < n && i < part->pixels.size(); ++i) {
      float e = part->pixels[i][3];
      if (e > 0.0f && inside(shape[i])) {
        float weight = i < part->weight.size() ? part->weight[i] : 1.0f;
        const Rgba& q = part->pixels[i];
        src[i] = {q[0], q[1], q[2], f * std::min(e * weight / shape[i], 1.0f)};
      }
    }
    services.over(BlendMode::Normal, body, src, 1.0f, 1.0f);
  }

  // 17. Inside strokes.
  if (!strokes.empty() && maps.inside) {
    // The map plane holds the distances; the interior mask is spent and holds the coverage.
    if (auto fm = fit(scratch->map, n); !fm) {
      return fm;
    }
    // Each stroke reads the distances only through clamp(reach - d, 0, 1): a block at or beyond
    // the farthest reach gives them all coverage 0.
    float reach = 0.0f;
    for (const de::StrokeFx* s : strokes) {
      float wi = stroke_inner(*s);
      if (wi > 0.0f) {
        reach = std::max(reach, wi + 0.5f);
      }
    }
    maps.crop_within(*maps.inside, reach, rect, scratch->map);
    const Plane* d_in = &scratch->map;
    Plane& m = scratch->interior;
    for (std::size_t k = strokes.size(); k-- > 0;) {
      const de::StrokeFx& s = *strokes[k];
      float wi = stroke_inner(s);
      if (!(wi > 0.0f)) {
        continue;
      }
      for (std::size_t i = 0; i < n; ++i) {
        m[i] = inside(shape[i]) ? std::clamp(wi + 0.5f - (*d_in)[i], 0.0f, 1.0f) : 0.0f;
      }
      geom::Rect placed = maps.stroke_frame(s).value_or(frame);
      paint::paint_fx(pass.region(body), m, s.paint, placed, s.common.blend, patterns, pass.ref_x,
                      pass.ref_y, s.common.opacity, services);
    }
  }

  // 18. Bevels on the body; 19. the body clipped to the shape.
  if (auto b = paint_bevels(pass, body, bevel::BevelPaint::Inside, &shape); !b) {
    return b;
  }
  if (!plan.plain_body) {
    for (std::size_t i = 0; i < n; ++i) {
      body[i][3] *= std::min(shape[i], 1.0f);
    }
  }

  if (body_first) {
    const bool hides =
        services.over != nullptr && plan.body_mode == BlendMode::Normal && plan.gamma == 1.0f;
    if (auto r = outer_effects(pass, plan, outer, shape, hides ? &body : nullptr); !r) {
      return r;
    }
  }

  // 20. Outside strokes, 21. outer bevels, 22. the body, 23. bevels over the result.
  if (auto s = outside_strokes(pass, strokes, shape, body, outer); !s) {
    return s;
  }
  if (auto b = paint_bevels(pass, outer, bevel::BevelPaint::Outside, nullptr); !b) {
    return b;
  }
  if (services.over != nullptr) {
    services.over(plan.body_mode, outer, body, 1.0f, plan.gamma);
  }
  if (auto b = paint_bevels(pass, outer, bevel::BevelPaint::Both, nullptr); !b) {
    return b;
  }

  // 24. Back into the backdrop at the layer's opacity.
  if (in_place) {
    keep_in_place(outer);
  } else {
    write_strip(layer, services, backdrop, rect, outer);
  }
  return {};
}

}  // namespace

raster::Result<> composite_with_effects_prepared(
    const doc::Layer& layer, PixelRegion content, PixelRegion backdrop, const FxMaps& maps,
    const geom::Rect& frame, const pattern::PreparedPatterns& patterns, const ContentPart* part,
    const paint::PaintServices& services, float gamma) {
  ScratchLease lease;
  Scratch* scratch = lease.get();
  if (scratch == nullptr) {
    return std::unexpected(raster::Error::out_of_memory(sizeof(Scratch)));
  }
  const geom::Rect rect = content.rect;
  std::size_t w = rect.width();
  std::size_t bw = backdrop.rect.width();
  if (content.pixels.size() < w * rect.height() ||
      backdrop.pixels.size() < bw * backdrop.rect.height()) {
    return {};
  }
  Pass pass{layer,   content, maps,         frame, patterns, part, services,
            scratch, {},      content.rect, 0,     0,        0};
  Plan plan;
  try {
    for (const de::Effect& e : layer.effects.items) {
      if (de::enabled(e)) {
        pass.effects.push_back(&e);
        if (const auto* s = de::get_if<de::EffectKind::Stroke>(e)) {
          plan.strokes.push_back(s);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(
        raster::Error::out_of_memory(layer.effects.items.size() * 2 * sizeof(const de::Effect*)));
  }
  if (layer.effects.reference) {
    pass.ref_x = layer.effects.reference->first;
    pass.ref_y = layer.effects.reference->second;
  } else {
    pass.ref_x = frame.x0;
    pass.ref_y = frame.y0;
  }
  const auto& adv = layer.advanced;
  plan.fill = layer.fill_opacity;
  plan.see_through = shadow_see_through(layer);
  plan.body_fill = adv.blend_interior && plan.fill < 1.0f ? 1.0f : plan.fill;
  plan.relative = !adv.transparency_shapes || maps.from_outline || part != nullptr;
  plan.premerged = premerges_layer(layer);
  plan.body_mode =
      layer.blend == BlendMode::PassThrough || plan.premerged ? BlendMode::Normal : layer.blend;
  plan.outside_strokes = std::any_of(plan.strokes.begin(), plan.strokes.end(),
                                     [](const de::StrokeFx* s) { return stroke_outer(*s) > 0.0f; });
  plan.gamma = gamma;
  plan.in_place =
      layer.opacity == 1.0f && layer.blend != BlendMode::Dissolve && content.rect == backdrop.rect;
  using K = de::EffectKind;
  auto has = [&](K kind) {
    return std::any_of(pass.effects.begin(), pass.effects.end(),
                       [kind](const de::Effect* e) { return de::kind(*e) == kind; });
  };
  bool inside_strokes =
      maps.inside && std::any_of(plan.strokes.begin(), plan.strokes.end(),
                                 [](const de::StrokeFx* s) { return stroke_inner(*s) > 0.0f; });
  bool overlays = has(K::PatternOverlay) || has(K::GradientOverlay) || has(K::ColorOverlay);
  plan.interior = overlays || inside_strokes;
  bool inside_bevels = false;
  for (std::size_t k = 0; k < pass.effects.size(); ++k) {
    inside_bevels = inside_bevels ||
                    (de::kind(*pass.effects[k]) == K::BevelEmboss && k < maps.bevel_paint.size() &&
                     maps.bevel_paint[k] == bevel::BevelPaint::Inside);
  }
  plan.plain_body =
      !(plan.premerged && services.over != nullptr) && !overlays && !has(K::Satin) &&
      !has(K::InnerGlow) && !has(K::InnerShadow) && !(adv.blend_interior && plan.fill < 1.0f) &&
      !(part != nullptr && services.over != nullptr) && !inside_strokes && !inside_bevels;

  // Strips of whole backdrop rows; content rows outside the backdrop never reach it.
  std::size_t widest = std::max<std::size_t>(std::max(w, bw), 1);
  auto rows = static_cast<std::int32_t>(std::max<std::size_t>(STRIP_PIXELS / widest, 1));
  std::size_t most = w * static_cast<std::size_t>(std::min<std::int64_t>(rows, rect.height()));
  if (auto f = reserve(*scratch, most, plan, part != nullptr); !f) {
    return f;
  }
  ContentPart strip_part;
  for (std::int32_t y0 = backdrop.rect.y0; y0 < backdrop.rect.y1;) {
    auto y1 = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(y0) + rows, backdrop.rect.y1));
    PixelRegion back{backdrop.pixels.subspan(static_cast<std::size_t>(y0 - backdrop.rect.y0) * bw,
                                             static_cast<std::size_t>(y1 - y0) * bw),
                     {backdrop.rect.x0, y0, backdrop.rect.x1, y1}};
    std::int32_t cy0 = std::clamp(y0, rect.y0, rect.y1);
    std::int32_t cy1 = std::clamp(y1, cy0, rect.y1);
    geom::Rect strip{rect.x0, cy0, rect.x1, cy1};
    std::size_t first = static_cast<std::size_t>(cy0 - rect.y0) * w;
    pass.rect = strip;
    pass.n = w * static_cast<std::size_t>(cy1 - cy0);
    pass.content = {content.pixels.subspan(first, pass.n), strip};
    if (part != nullptr) {
      auto from = [&](auto span) {
        return first >= span.size() ? span.subspan(span.size())
                                    : span.subspan(first, std::min(pass.n, span.size() - first));
      };
      strip_part.pixels = from(part->pixels);
      strip_part.weight = from(part->weight);
      pass.part = &strip_part;
    }
    if (auto d = draw_strip(pass, plan, back); !d) {
      return d;
    }
    y0 = y1;
  }
  return {};
}

raster::Result<> composite_with_effects(const doc::Layer& layer, PixelRegion content,
                                        PixelRegion backdrop, const FxMaps& maps,
                                        const geom::Rect& frame,
                                        std::span<const pattern::Pattern> patterns,
                                        const ContentPart* part,
                                        const paint::PaintServices& services, float gamma) {
  pattern::PreparedPatterns prepared(patterns, pattern::PreparedPatterns::RENDER_BUDGET);
  return composite_with_effects_prepared(layer, content, backdrop, maps, frame, prepared, part,
                                         services, gamma);
}

}  // namespace ostrel::compose::effects::composite
