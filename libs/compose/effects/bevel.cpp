// Bevel geometry, chisel profiles, height-field shading, and satin maps.
#include "compose/effects/bevel.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/parallel.hpp"
#include "compose/effects/alloc.hpp"
#include "compose/effects/blur.hpp"
#include "compose/effects/luts.hpp"
#include "compose/effects/sharp_edges.hpp"
#include "compose/effects/units.hpp"

namespace ostrel::compose::effects::bevel {
namespace {

namespace de = doc::effects;
constexpr float DEG = 0.017453292f;
constexpr float SOLID = 254.5f / 255.0f;
constexpr float FLAT = 1e-5f;

float size_of(float size) { return std::isnan(size) ? 1.0f : std::max(size, 1.0f); }

BevelPaint paint_of(de::BevelStyle style) {
  switch (style) {
    case de::BevelStyle::OuterBevel:
      return BevelPaint::Outside;
    case de::BevelStyle::Emboss:
    case de::BevelStyle::PillowEmboss:
      return BevelPaint::Both;
    default:
      return BevelPaint::Inside;
  }
}

bool side_draws(const de::FxCommon& side) { return side.enabled && side.opacity > 0.0f; }

struct Light {
  float x;
  float y;
  float z;
};

struct Shading {
  Map highlight;
  Map shadow;
};

// One lighting pass over the height field. Inner passes are masked by the shape; outer passes by
// where the height field (or, with `spread`, a 4-neighbour of it) rises, away from solid shape.
raster::Result<Shading> shade(const Map& shape, const Map& h, bool outer, float relief, bool spread,
                              const Light& light, const std::optional<paint::Table>& gloss) {
  // Every pixel writes both maps.
  auto hl = Map::try_unset(shape.width, shape.height);
  if (!hl) {
    return std::unexpected(hl.error());
  }
  auto sh = Map::try_unset(shape.width, shape.height);
  if (!sh) {
    return std::unexpected(sh.error());
  }
  float z = light.z;
  float flat = gloss ? paint::lut_at(*gloss, z) : z;
  float up = std::max(1.0f - z, 0.001f);
  float down = std::max(z, 0.001f);
  std::size_t w = std::max<std::size_t>(shape.width, 1);
  distance::par_units(
      hl->values.size(), std::span<float>(hl->values), w, std::span<float>(sh->values), w,
      [] { return distance::NoScratch{}; },
      [&](distance::NoScratch&, std::size_t row, std::span<float> hl_row, std::span<float> sh_row) {
        auto y = static_cast<std::int64_t>(row);
        auto w64 = static_cast<std::int64_t>(shape.width);
        bool inner_row = y > 0 && y + 1 < static_cast<std::int64_t>(shape.height);
        const float* s_row = shape.values.data() + static_cast<std::size_t>(y) * shape.width;
        const float* h_row = h.values.data() + static_cast<std::size_t>(y) * shape.width;
        // The shade depends on the pixel's two slopes alone, and they repeat along the flat
        // stretches of the field, so the last pair's difference from the flat shade is reused
        // when they repeat bit for bit.
        std::uint64_t last = 0;
        float last_d = 0;
        bool known = false;
        // One pixel with the samples of shape `s` and heights `hv` at offsets from it; away from
        // the map's border they are plain reads, at the border `Map::get` (0 outside).
        auto pixel = [&](std::size_t i, auto s, auto hv) {
          float m = 0;
          if (!outer) {
            m = s();
          } else if (s() >= SOLID) {
            m = 0;
          } else if (hv(0, 0) > FLAT) {
            m = 1;
          } else if (spread &&
                     (hv(1, 0) > FLAT || hv(-1, 0) > FLAT || hv(0, 1) > FLAT || hv(0, -1) > FLAT)) {
            m = 1;
          }
          float dx = (hv(1, 0) - hv(-1, 0)) * 0.5f;
          float dy = (hv(0, 1) - hv(0, -1)) * 0.5f;
          std::uint64_t slopes = std::uint64_t{std::bit_cast<std::uint32_t>(dx)} << 32 |
                                 std::bit_cast<std::uint32_t>(dy);
          if (!known || slopes != last) {
            float nx = -relief * dx;
            float ny = -relief * dy;
            float c = (nx * light.x + ny * light.y + light.z) / std::sqrt(nx * nx + ny * ny + 1.0f);
            last_d = gloss ? paint::lut_at(*gloss, c) - flat : c - z;
            last = slopes;
            known = true;
          }
          float d = last_d;
          if (d > 0.0f) {
            hl_row[i] = std::min(d / up, 1.0f) * m;
            sh_row[i] = 0.0f;
          } else {
            hl_row[i] = 0.0f;
            sh_row[i] = std::min(std::max(-d / down, 0.0f), 1.0f) * m;
          }
        };
        for (std::size_t i = 0; i < hl_row.size(); ++i) {
          auto x = static_cast<std::int64_t>(i);
          if (inner_row && x > 0 && x + 1 < w64) {
            pixel(
                i, [&] { return s_row[i]; },
                [&](std::int64_t ox, std::int64_t oy) { return h_row[oy * w64 + x + ox]; });
          } else {
            pixel(
                i, [&] { return shape.get(x, y); },
                [&](std::int64_t ox, std::int64_t oy) { return h.get(x + ox, y + oy); });
          }
        }
      });
  return Shading{std::move(*hl), std::move(*sh)};
}

}  // namespace

raster::Result<Map> bevel_height(const Map& shape, const de::Bevel& bevel) {
  BevelGeom g = bevel_geom(bevel);
  float s = size_of(bevel.size);
  if (bevel.technique == de::BevelTechnique::Smooth) {
    auto h = Map::try_new(shape.width, shape.height);
    if (!h) {
      return h;
    }
    std::copy(shape.values.begin(), shape.values.end(), h->values.begin());
    if (auto blurred = blur::tent(*h, g.extent); !blurred) {
      return std::unexpected(blurred.error());
    }
    return h;
  }
  auto sharp = distance::sharp_edges(shape);
  if (!sharp) {
    return std::unexpected(sharp.error());
  }
  bool soft = g.soft_radius > 0.0f;
  // The profile of an inner bevel reads only the inside field and that of an outer bevel only the
  // outside one, so only those are built; each field row becomes heights as soon as it is done,
  // and every height is written that way.
  auto values = try_plane_unset(shape.values.size());
  if (!values) {
    return std::unexpected(values.error());
  }
  float* out = values->data();
  std::size_t w = shape.width;
  BevelPaint paint = g.paint;
  auto field = [&](bool inside, std::optional<distance::FieldReach> reach, auto to_height) {
    return distance::bevel_field_rows(
        shape, *sharp, s, inside,
        [&](std::size_t r, std::span<const float> d) {
          float* row = out + r * w;
          // Rows hold long runs of one value (the empty side, the plateau), so the height of the
          // previous pair of inputs is reused when they repeat bit for bit.
          std::uint64_t last = 0;
          float height = 0;
          bool known = false;
          for (std::size_t x = 0; x < d.size(); ++x) {
            std::uint64_t pair = std::uint64_t{std::bit_cast<std::uint32_t>(row[x])} << 32 |
                                 std::bit_cast<std::uint32_t>(d[x]);
            if (!known || pair != last) {
              height = to_height(row[x], d[x]);
              last = pair;
              known = true;
            }
            row[x] = height;
          }
        },
        reach);
  };
  // Far from the edge the profile is flat, so the fields are worked out only within its reach.
  // Beyond size + 2 an inside value is the distance to the nearest empty pixel's centre less 0.5:
  // it starts just above size + 1.5 and only grows there.
  auto inside_reach = [&](auto height_of) -> std::optional<distance::FieldReach> {
    float reach = s + 2.0f;
    float least = std::nextafter(reach, std::numeric_limits<float>::infinity()) - 0.5f;
    if (!(height_of(least) == height_of(std::numeric_limits<float>::max()))) {
      return std::nullopt;
    }
    return distance::FieldReach{reach, least};
  };
  // An outside value is the distance to a covered pixel's edge segment, whose points lie within
  // sqrt(0.5 + 0.75^2) < 1.04 px of that pixel's centre, or the distance to a covered centre less
  // at most 0.71: two pixels past size + 2 it exceeds size + 2 by more than rounding can undo.
  auto outside_reach = [&](auto height_of) -> std::optional<distance::FieldReach> {
    float least = s + 2.0f;
    if (!(height_of(least) == height_of(std::numeric_limits<float>::max()))) {
      return std::nullopt;
    }
    return distance::FieldReach{least + 2.0f, least};
  };
  raster::Result<> done;
  switch (paint) {
    case BevelPaint::Inside: {
      auto height_of = [&](float d_in) { return bevel_chisel_h(paint, soft, s, d_in, 0.0f); };
      done =
          field(true, inside_reach(height_of), [&](float, float d_in) { return height_of(d_in); });
      break;
    }
    case BevelPaint::Outside: {
      auto height_of = [&](float d_out) { return bevel_chisel_h(paint, soft, s, 0.0f, d_out); };
      done = field(false, outside_reach(height_of),
                   [&](float, float d_out) { return height_of(d_out); });
      break;
    }
    case BevelPaint::Both: {
      // The inside field is kept in the height plane until the outside rows arrive. Far inside
      // pixels are covered and read only the inside field; far outside pixels are empty, with an
      // inside value of -0.5, and read only the outside one.
      auto inner = [&](float d_in) { return bevel_chisel_h(paint, soft, s, d_in, -0.5f); };
      auto ground = [&](float d_out) { return bevel_chisel_h(paint, soft, s, -0.5f, d_out); };
      done = field(true, inside_reach(inner), [](float, float d_in) { return d_in; });
      if (done) {
        done = field(false, outside_reach(ground), [&](float d_in, float d_out) {
          return bevel_chisel_h(paint, soft, s, d_in, d_out);
        });
      }
      break;
    }
  }
  if (!done) {
    return std::unexpected(done.error());
  }
  Map h{std::move(*values), shape.width, shape.height, {}};
  if (bevel.technique == de::BevelTechnique::ChiselSoft && g.paint == BevelPaint::Both) {
    if (auto blurred = blur::tent(h, g.soft_radius); !blurred) {
      return std::unexpected(blurred.error());
    }
  }
  return h;
}

namespace {

void press_texture(Map& h, const de::Bevel& bevel, const BevelGeom& g,
                   const TextureContext& context, const pattern::PreparedPatterns& patterns) {
  const de::BevelTexture& tex = *bevel.texture;
  pattern::TileRef tile = patterns.get(tex.id, tex.name);
  if (!tile) {
    return;
  }
  float k = std::fabs(bevel.depth) > 1e-6f ? std::max(std::fabs(g.height / bevel.depth), 0.001f)
                                           : std::max(g.extent, 1.0f);
  float gain = tex.depth / k;
  pattern::Placement place =
      pattern::Placement::anchored(tex.link, context.anchor_x, context.anchor_y, tex.phase.first,
                                   tex.phase.second, tex.scale, 0);
  std::size_t w = std::max<std::size_t>(h.width, 1);
  distance::par_units(
      h.values.size(), std::span<float>(h.values), w, std::span<float>(), 0,
      [] { return distance::NoScratch{}; },
      [&](distance::NoScratch&, std::size_t row, std::span<float> values, std::span<float>) {
        double y = static_cast<double>(context.region.y0) + static_cast<double>(row) + 0.5;
        for (std::size_t i = 0; i < values.size(); ++i) {
          double x = static_cast<double>(context.region.x0) + static_cast<double>(i) + 0.5;
          auto p = tile->sample_area(place, x, y);
          float lum = (0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]) * p[3];
          float v = tex.invert ? 1.0f - lum : lum;
          values[i] += gain * v;
        }
      });
}

}  // namespace

BevelGeom bevel_geom(const de::Bevel& bevel) {
  BevelGeom g;
  float s = size_of(bevel.size);
  g.paint = paint_of(bevel.style);
  g.pillow = bevel.style == de::BevelStyle::PillowEmboss;
  g.extent = g.paint == BevelPaint::Both ? std::ceil(s * 0.5f) : s;
  float r = bevel.technique == de::BevelTechnique::Smooth ? g.extent : s * 0.5f;
  g.height = bevel.up ? bevel.depth * r : -(bevel.depth * r);
  g.soft_radius =
      bevel.technique == de::BevelTechnique::ChiselSoft ? std::max(s * 0.25f, 1.0f) : 0.0f;
  g.draws_nothing = !side_draws(bevel.highlight) && !side_draws(bevel.shadow);
  return g;
}

float bevel_chisel_h(BevelPaint paint, bool soft, float size, float d_in, float d_out) {
  float s = size;
  float n = s + 1.0f;
  float p = (s + 2.0f) / n;
  switch (paint) {
    case BevelPaint::Inside:
      if (d_in <= 0.0f) {
        return 0.0f;
      }
      return soft ? std::clamp((d_in + 1.5f) / n, 0.0f, p)
                  : std::clamp((d_in + 0.5f) / n, 0.0f, 1.0f);
    case BevelPaint::Outside:
      if (d_out <= 0.0f) {
        return p;
      }
      return soft ? 1.0f - std::clamp((d_out + 0.5f) / n, 0.0f, 1.0f)
                  : std::clamp((s + 1.5f - d_out) / n, 0.0f, p);
    case BevelPaint::Both:
      if (d_in <= 0.0f) {
        return 0.5f - 0.5f * std::clamp(d_out / (0.5f * s + 0.5f), 0.0f, 1.0f);
      }
      return 0.5f + 0.5f * std::clamp(d_in / (0.5f * s + 0.5f), 0.0f, 1.0f);
  }
  return 0.0f;
}

raster::Result<BevelMaps> bevel_maps(const Map& shape, const de::Bevel& bevel,
                                     const de::GlobalLight& light, const TextureContext& texture,
                                     const pattern::PreparedPatterns& patterns) {
  BevelGeom g = bevel_geom(bevel);
  auto h = bevel_height(shape, bevel);
  if (!h) {
    return std::unexpected(h.error());
  }
  if (bevel.contour) {
    paint::apply_lut(*h, paint::bevel_contour_lut(bevel.contour->contour));
  }
  if (bevel.texture) {
    press_texture(*h, bevel, g, texture, patterns);
  }
  if (bevel.soften >= 1.0f) {
    if (auto blurred = blur::tent(*h, bevel.soften); !blurred) {
      return std::unexpected(blurred.error());
    }
  }
  float a = (bevel.use_global_light ? light.angle : bevel.angle) * DEG;
  float e = (bevel.use_global_light ? light.altitude : bevel.altitude) * DEG;
  Light l{std::cos(a) * std::cos(e), -std::sin(a) * std::cos(e), std::sin(e)};
  std::optional<paint::Table> gloss = paint::contour_lut(bevel.gloss_contour);
  bool chisel = bevel.technique != de::BevelTechnique::Smooth;
  bool spread = (g.paint == BevelPaint::Outside && chisel) || g.paint == BevelPaint::Both;
  if (g.paint != BevelPaint::Both) {
    auto pass = shade(shape, *h, g.paint == BevelPaint::Outside, g.height, spread, l, gloss);
    if (!pass) {
      return std::unexpected(pass.error());
    }
    return BevelMaps{{std::move(pass->highlight), std::move(pass->shadow)}, g.paint};
  }
  auto inner = shade(shape, *h, false, g.height, spread, l, gloss);
  if (!inner) {
    return std::unexpected(inner.error());
  }
  auto ground = shade(shape, *h, true, g.pillow ? -g.height : g.height, spread, l, gloss);
  if (!ground) {
    return std::unexpected(ground.error());
  }
  const float* alpha = shape.values.data();
  auto mix = [&](const Map& in, const Map& out) {
    return distance::par_fill<float>(shape.width, shape.height, [&](std::size_t i) {
      float lit = alpha[i] > INSIDE_THRESHOLD ? in.values[i] : 0.0f;
      return lit + out.values[i] * (1.0f - std::min(alpha[i], 1.0f));
    });
  };
  auto hl = mix(inner->highlight, ground->highlight);
  if (!hl) {
    return std::unexpected(hl.error());
  }
  auto sh = mix(inner->shadow, ground->shadow);
  if (!sh) {
    return std::unexpected(sh.error());
  }
  return BevelMaps{{Map{std::move(*hl), shape.width, shape.height, {}},
                    Map{std::move(*sh), shape.width, shape.height, {}}},
                   g.paint};
}

float satin_distance(const de::Satin& satin) { return std::fmax(satin.distance, 1.0f); }

raster::Result<Map> satin_map(const Map& shape, const de::Satin& satin) {
  auto [dx, dy] = paint::offset(satin.angle, satin_distance(satin));
  auto a = shape.shifted(dx, dy, 0.0f);
  if (!a) {
    return a;
  }
  auto b = shape.shifted(-dx, -dy, 0.0f);
  if (!b) {
    return b;
  }
  if (auto r = blur::tent(*a, satin.size); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = blur::tent(*b, satin.size); !r) {
    return std::unexpected(r.error());
  }
  float* av = a->values.data();
  const float* bv = b->values.data();
  base::parallel_for(
      a->values.size(),
      [&](std::size_t i) {
        float s = std::fabs(av[i] - bv[i]);
        av[i] = satin.invert ? 1.0f - s : s;
      },
      16384);
  paint::apply_lut(*a, paint::satin_lut(satin));
  const float* sv = shape.values.data();
  base::parallel_for(
      a->values.size(), [&](std::size_t i) { av[i] *= sv[i]; }, 16384);
  return a;
}

}  // namespace ostrel::compose::effects::bevel
