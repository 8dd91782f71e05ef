// Box-filtered reduced renders: spans of source columns and rows per output pixel, an accumulator
// of premultiplied sums, and two routes (uniform tiles or composited bands) that fill it.
#include "compose/reduced.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/parallel.hpp"
#include "compose/bands.hpp"
#include "compose/ctx.hpp"
#include "compose/proxy.hpp"
#include "compose/render.hpp"
#include "compose/uniform.hpp"

namespace ostrel::compose::reduced {

namespace {

using u64 = std::uint64_t;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Output index X's source span [s0, s1) for c source columns and a output columns.
struct Spans {
  u64 c = 0;
  u64 a = 0;
  u64 s0(u64 x) const { return x * c / a; }
  u64 s1(u64 x) const { return std::min(c, std::max((x + 1) * c / a, s0(x) + 1)); }
  u64 length(u64 x) const { return std::max<u64>(s1(x) - s0(x), 1); }
  std::vector<std::uint32_t> map() const {
    std::vector<std::uint32_t> m(c);
    for (u64 x = 0; x < a; ++x) {
      for (u64 s = s0(x); s < s1(x); ++s) {
        m[s] = static_cast<std::uint32_t>(x);
      }
    }
    return m;
  }
};

struct Accumulator {
  Rect r;  // output coordinates
  std::vector<std::array<float, 4>> sums;
  std::size_t width() const { return r.width(); }
  std::array<float, 4>& at(std::int64_t x, std::int64_t y) {
    return sums[static_cast<std::size_t>(y - r.y0) * width() + static_cast<std::size_t>(x - r.x0)];
  }
};

void add_premultiplied(std::array<float, 4>& e, const Rgba& p) {
  e[0] += p[0] * p[3];
  e[1] += p[1] * p[3];
  e[2] += p[2] * p[3];
  e[3] += p[3];
}

// One part of a tile: a rendered buffer of its needed area, or a uniform premultiplied colour.
struct Part {
  std::optional<Buffer> rendered;
  std::array<float, 4> uniform{};
  Rect needed;  // source-relative
};

struct Run {
  std::int64_t x = 0;  // output column relative to R
  float weight = 0;
};

struct TileColumn {
  std::int64_t x0 = 0, x1 = 0;        // columns inside S
  std::int64_t need0 = 0, need1 = 0;  // needed columns
  std::vector<Run> runs;
};

}  // namespace

Buffer render_reduced_in_bands(const doc::Document& doc, const Rect& source, std::uint32_t w,
                               std::uint32_t h, const std::optional<Rect>& damage) {
  const u64 c = source.width();
  const u64 f = source.height();
  const u64 a = w == 0 ? 1 : std::min<u64>(w, std::max<u64>(c, 1));
  const u64 b = h == 0 ? 1 : std::min<u64>(h, std::max<u64>(f, 1));
  if (c == 0 || f == 0) {
    return Buffer::transparent(
        damage ? Rect{}
               : Rect::from_size(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)));
  }
  Rect r = Rect::from_size(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
  if (damage) {
    const Rect i = damage->intersect(source);
    if (i.is_empty()) {
      return Buffer::transparent(Rect{});
    }
    const u64 dx0 = static_cast<u64>(std::int64_t{i.x0} - source.x0);
    const u64 dy0 = static_cast<u64>(std::int64_t{i.y0} - source.y0);
    const u64 dx1 = static_cast<u64>(std::int64_t{i.x1} - source.x0);
    const u64 dy1 = static_cast<u64>(std::int64_t{i.y1} - source.y0);
    r = Rect{static_cast<std::int32_t>((a * (dx0 + 1) - 1) / c),
             static_cast<std::int32_t>((b * (dy0 + 1) - 1) / f),
             static_cast<std::int32_t>((a * dx1 - 1) / c + 1),
             static_cast<std::int32_t>((b * dy1 - 1) / f + 1)};
  }
  const Spans cols{c, a};
  const Spans rows{f, b};
  auto needed = [](const Spans& s, u64 lo, u64 hi) {
    u64 n0 = lo * s.c / s.a;
    u64 n1 = std::min(s.c, std::max(hi * s.c / s.a, (hi - 1) * s.c / s.a + 1));
    return std::pair<u64, u64>{n0, n1};
  };
  const auto [nx0, nx1] = needed(cols, static_cast<u64>(r.x0), static_cast<u64>(r.x1));
  const auto [ny0, ny1] = needed(rows, static_cast<u64>(r.y0), static_cast<u64>(r.y1));
  const Rect n_doc{static_cast<std::int32_t>(source.x0 + static_cast<std::int64_t>(nx0)),
                   static_cast<std::int32_t>(source.y0 + static_cast<std::int64_t>(ny0)),
                   static_cast<std::int32_t>(source.x0 + static_cast<std::int64_t>(nx1)),
                   static_cast<std::int32_t>(source.y0 + static_cast<std::int64_t>(ny1))};
  if (a == c && b == f) {
    Buffer out = render::render(doc, n_doc);
    out.rect = r;
    return out;
  }
  const std::vector<std::uint32_t> col_map = cols.map();
  const std::vector<std::uint32_t> row_map = rows.map();
  Accumulator acc{r, std::vector<std::array<float, 4>>(pixel_count(r), std::array<float, 4>{})};

  // Adds the source rows [y0, y1) (source-relative) of a band to the output rows they map to,
  // one task per output row; `row_of` gives one source row's contribution.
  auto accumulate = [&](std::int64_t y0, std::int64_t y1, const auto& add_row) {
    if (y1 <= y0) {
      return;
    }
    const std::int64_t o0 = row_map[static_cast<std::size_t>(y0)];
    const std::int64_t o1 = std::int64_t{row_map[static_cast<std::size_t>(y1 - 1)]} + 1;
    base::parallel_for(static_cast<std::size_t>(o1 - o0), [&](std::size_t k) {
      const auto oy = static_cast<u64>(o0 + static_cast<std::int64_t>(k));
      const auto s0 = static_cast<std::int64_t>(rows.s0(oy));
      const auto s1 = static_cast<std::int64_t>(rows.s1(oy));
      for (std::int64_t sy = std::max(s0, y0); sy < std::min(s1, y1); ++sy) {
        add_row(sy, static_cast<std::int64_t>(oy));
      }
    });
  };

  std::optional<uniform::UniformAreas> areas = uniform::UniformAreas::make(doc);
  if (areas) {
    const Ctx ctx = Ctx::for_doc(doc);
    std::vector<TileColumn> columns;
    const std::int64_t sx0 = source.x0;
    const std::int64_t sy0 = source.y0;
    for (std::int64_t x = floor_div(static_cast<std::int64_t>(nx0) + sx0, 256) * 256 - sx0;
         x < static_cast<std::int64_t>(nx1); x += 256) {
      TileColumn tc;
      tc.x0 = std::max<std::int64_t>(x, 0);
      tc.x1 = std::min<std::int64_t>(static_cast<std::int64_t>(c), x + 256);
      tc.need0 = std::max({x, std::int64_t{0}, static_cast<std::int64_t>(nx0)});
      tc.need1 = std::min(static_cast<std::int64_t>(nx1), x + 256);
      for (std::int64_t sx = tc.need0; sx < tc.need1; ++sx) {
        const std::int64_t ox = std::int64_t{col_map[static_cast<std::size_t>(sx)]} - r.x0;
        if (!tc.runs.empty() && tc.runs.back().x == ox) {
          tc.runs.back().weight += 1.0f;
        } else {
          tc.runs.push_back({ox, 1.0f});
        }
      }
      columns.push_back(std::move(tc));
    }
    const std::int64_t band_h =
        std::max<std::int64_t>(256, render::band_rows_for(n_doc.width(), 0));
    for (std::int64_t y = floor_div(static_cast<std::int64_t>(ny0) + sy0, 256) * 256 - sy0;
         y < static_cast<std::int64_t>(ny1);) {
      const std::int64_t band_end = std::min(static_cast<std::int64_t>(ny1), y + band_h);
      std::vector<std::int64_t> tile_rows;
      for (std::int64_t t = y; t < band_end; t += 256) {
        tile_rows.push_back(t);
      }
      std::vector<Part> parts(tile_rows.size() * columns.size());
      base::parallel_for(parts.size(), [&](std::size_t i) {
        const std::int64_t t = tile_rows[i / columns.size()];
        const TileColumn& tc = columns[i % columns.size()];
        const std::int64_t ty0 = std::max<std::int64_t>(t, 0);
        const std::int64_t ty1 = std::min<std::int64_t>(static_cast<std::int64_t>(f), t + 256);
        const std::int64_t ny_lo = std::max({t, std::int64_t{0}, static_cast<std::int64_t>(ny0)});
        const std::int64_t ny_hi =
            std::min({static_cast<std::int64_t>(ny1), static_cast<std::int64_t>(f), t + 256});
        Part& part = parts[i];
        part.needed = Rect{static_cast<std::int32_t>(tc.need0), static_cast<std::int32_t>(ny_lo),
                           static_cast<std::int32_t>(tc.need1), static_cast<std::int32_t>(ny_hi)};
        if (part.needed.is_empty()) {
          return;
        }
        const Rect area = Rect{static_cast<std::int32_t>(tc.x0), static_cast<std::int32_t>(ty0),
                               static_cast<std::int32_t>(tc.x1), static_cast<std::int32_t>(ty1)}
                              .translate(source.x0, source.y0);
        if (auto colour = areas->color(area, doc, ctx)) {
          const Rgba& p = *colour;
          part.uniform = {p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]};
          return;
        }
        part.rendered =
            render::render_tiled_with(doc, part.needed.translate(source.x0, source.y0), 256, ctx);
      });
      accumulate(std::max(y, static_cast<std::int64_t>(ny0)), band_end,
                 [&](std::int64_t sy, std::int64_t oy) {
                   const std::size_t tr = static_cast<std::size_t>((sy - y) / 256);
                   for (std::size_t k = 0; k < columns.size(); ++k) {
                     const Part& part = parts[tr * columns.size() + k];
                     if (part.needed.is_empty()) {
                       continue;
                     }
                     if (!part.rendered) {
                       for (const Run& run : columns[k].runs) {
                         auto& e = acc.at(run.x + r.x0, oy);
                         for (int ch = 0; ch < 4; ++ch) {
                           e[ch] += run.weight * part.uniform[ch];
                         }
                       }
                       continue;
                     }
                     const Buffer& buf = *part.rendered;
                     if (buf.pixels.empty()) {
                       continue;
                     }
                     const auto row = buf.row(static_cast<std::int32_t>(sy + source.y0));
                     for (std::int64_t sx = part.needed.x0; sx < part.needed.x1; ++sx) {
                       add_premultiplied(acc.at(col_map[static_cast<std::size_t>(sx)], oy),
                                         row[static_cast<std::size_t>(sx - part.needed.x0)]);
                     }
                   }
                 });
      y = band_end;
    }
  } else {
    struct NoError {};
    (void)render::render_bands<NoError>(
        doc, n_doc, 0, [&](Buffer&& band) -> std::expected<void, NoError> {
          if (band.pixels.empty()) {
            return {};
          }
          const std::int64_t y0 = std::int64_t{band.rect.y0} - source.y0;
          const std::int64_t y1 = std::int64_t{band.rect.y1} - source.y0;
          accumulate(y0, y1, [&](std::int64_t sy, std::int64_t oy) {
            const auto row = band.row(static_cast<std::int32_t>(sy + source.y0));
            for (std::size_t k = 0; k < row.size(); ++k) {
              const auto sx = static_cast<std::size_t>(nx0) + k;
              add_premultiplied(acc.at(col_map[sx], oy), row[k]);
            }
          });
          return {};
        });
  }

  Buffer out = Buffer::uninitialised(r);
  base::parallel_for(r.height(), [&](std::size_t k) {
    const std::int64_t oy = r.y0 + static_cast<std::int64_t>(k);
    const float rh = static_cast<float>(rows.length(static_cast<u64>(oy)));
    for (std::int64_t ox = r.x0; ox < r.x1; ++ox) {
      const auto& e = acc.at(ox, oy);
      const float cw = static_cast<float>(cols.length(static_cast<u64>(ox)));
      Rgba& p = out.row(static_cast<std::int32_t>(oy))[static_cast<std::size_t>(ox - r.x0)];
      p = e[3] > 0.0f ? Rgba{e[0] / e[3], e[1] / e[3], e[2] / e[3], e[3] / (cw * rh)}
                      : Rgba{0.0f, 0.0f, 0.0f, 0.0f};
    }
  });
  return out;
}

Buffer render_reduced(const doc::Document& doc, std::uint32_t w, std::uint32_t h) {
  return render_reduced_in_bands(doc, doc.bounds(), w, h, std::nullopt);
}

Buffer render_reduced_rect(const doc::Document& doc, const Rect& rect, std::uint32_t w,
                           std::uint32_t h) {
  return render_reduced_in_bands(doc, rect, w, h, std::nullopt);
}

Buffer render_reduced_damage(const doc::Document& doc, std::uint32_t w, std::uint32_t h,
                             const Rect& damage) {
  return render_reduced_in_bands(doc, doc.bounds(), w, h, damage);
}

std::pair<std::uint32_t, std::uint32_t> thumbnail_size(const doc::Document& doc,
                                                       std::uint32_t max_side) {
  const std::uint32_t l = std::max<std::uint32_t>(std::max(doc.width, doc.height), 1);
  const float scale = std::min(static_cast<float>(max_side) / static_cast<float>(l), 1.0f);
  auto side = [&](std::uint32_t v) {
    float s = std::round(scale * static_cast<float>(v));
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(s));
  };
  return {side(doc.width), side(doc.height)};
}

Buffer thumbnail_buffer(const doc::Document& doc, std::uint32_t max_side) {
  const auto [tw, th] = thumbnail_size(doc, max_side);
  const std::uint32_t l = std::max<std::uint32_t>(std::max(doc.width, doc.height), 1);
  const u64 twice = 2 * u64{std::max<std::uint32_t>(max_side, 1)};
  const u64 k = l / std::min<u64>(twice, 4294967295u);
  if (k >= 2 && u64{doc.width} * doc.height > 16777216 && proxy::proxy_faithful(doc)) {
    const doc::Document p = proxy::proxy_document(doc, static_cast<std::uint32_t>(k));
    return render_reduced_in_bands(p, p.bounds(), tw, th, std::nullopt);
  }
  return render_reduced_in_bands(doc, doc.bounds(), tw, th, std::nullopt);
}

raster::Rgba8Image thumbnail(const doc::Document& doc, std::uint32_t max_side) {
  return thumbnail_buffer(doc, max_side).to_rgba8();
}

}  // namespace ostrel::compose::reduced
