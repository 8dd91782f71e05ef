// Sharp-edge detection, normal refinement along straight runs, and the bevel distance fields.
#include "compose/effects/sharp_edges.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "compose/effects/alloc.hpp"
#include "compose/effects/edt.hpp"
#include "compose/effects/edt_reach.hpp"
#include "compose/effects/units.hpp"

namespace ostrel::compose::effects::distance {
namespace {

constexpr std::size_t MAX_EDGE_PIXELS = 4294967294u;
constexpr int REFINE_RADIUS = 3;

// Relative coverage of one pixel: its value over the largest of it and its eight neighbours.
float relative(const Map& map, std::int64_t x, std::int64_t y) {
  float c = map.get(x, y);
  if (c <= EMPTY_COVERAGE) {
    return c;
  }
  float m = c;
  for (std::int64_t dy = -1; dy <= 1; ++dy) {
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      m = std::fmax(m, map.get(x + dx, y + dy));
    }
  }
  return std::min(c / m, 1.0f);
}

bool in_map(const Map& map, std::int64_t x, std::int64_t y) {
  return x >= 0 && y >= 0 && static_cast<std::uint64_t>(x) < map.width &&
         static_cast<std::uint64_t>(y) < map.height;
}

// Marks the pixels of row y that are covered and have an empty neighbour, the only candidates for
// edge pixels: a branch-free pass over the row, which is mostly inside or mostly outside.
void mark_candidates(const Map& map, std::size_t y, std::uint8_t* flags) {
  std::size_t w = map.width;
  const float* row = map.values.data() + y * w;
  // Rows beyond the map stand in as their own row: the pixel itself is covered, so it never reads
  // as an empty neighbour, and the test needs no bounds of its own.
  const float* above = y > 0 ? row - w : row;
  const float* below = y + 1 < map.height ? row + w : row;
  auto empty = [](float v) { return v <= EMPTY_COVERAGE; };
  auto mark = [&](std::size_t x, std::size_t left, std::size_t right) {
    bool near_empty = empty(above[left]) | empty(above[x]) | empty(above[right]) |
                      empty(row[left]) | empty(row[right]) | empty(below[left]) | empty(below[x]) |
                      empty(below[right]);
    // A NaN value is not empty, so it stays a candidate.
    flags[x] = static_cast<std::uint8_t>(!empty(row[x]) & near_empty);
  };
  if (w == 1) {
    mark(0, 0, 0);
    return;
  }
  mark(0, 0, 1);
  // The same test over the inner pixels, on raw lists so that it runs on vector lanes; the rows
  // are only read, so standing in for each other does not matter.
  const float* __restrict up = above;
  const float* __restrict mid = row;
  const float* __restrict down = below;
  std::uint8_t* __restrict out = flags;
  for (std::size_t x = 1; x + 1 < w; ++x) {
    bool near_empty = empty(up[x - 1]) | empty(up[x]) | empty(up[x + 1]) | empty(mid[x - 1]) |
                      empty(mid[x + 1]) | empty(down[x - 1]) | empty(down[x]) | empty(down[x + 1]);
    out[x] = static_cast<std::uint8_t>(!empty(mid[x]) & near_empty);
  }
  mark(w - 1, w - 2, w - 1);
}

void detect_row(const Map& map, std::size_t y, std::vector<std::uint8_t>& flags,
                std::vector<EdgePixel>& out) {
  auto w = static_cast<std::int64_t>(map.width);
  auto h = static_cast<std::int64_t>(map.height);
  auto yy = static_cast<std::int64_t>(y);
  flags.resize(map.width);
  mark_candidates(map, y, flags.data());
  const std::uint8_t* marked = flags.data();
  for (std::int64_t x = 0; x < w; ++x) {
    // Runs without candidates are passed over eight at a time.
    if (x + 8 <= w) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, marked + x, 8);
      if (eight == 0) {
        x += 7;
        continue;
      }
    }
    if (marked[x] == 0) {
      continue;
    }
    float r = relative(map, x, yy);
    if (r >= FULL_COVERAGE) {
      continue;
    }
    bool full_neighbour = false;
    for (std::int64_t dy = -1; dy <= 1 && !full_neighbour; ++dy) {
      for (std::int64_t dx = -1; dx <= 1; ++dx) {
        if ((dx != 0 || dy != 0) && in_map(map, x + dx, yy + dy) &&
            relative(map, x + dx, yy + dy) >= FULL_COVERAGE) {
          full_neighbour = true;
          break;
        }
      }
    }
    if (!full_neighbour) {
      continue;
    }
    auto rc = [&](std::int64_t sx, std::int64_t sy) {
      return relative(map, std::clamp<std::int64_t>(sx, 0, w - 1),
                      std::clamp<std::int64_t>(sy, 0, h - 1));
    };
    float gx = (rc(x + 1, yy - 1) + 2.0f * rc(x + 1, yy) + rc(x + 1, yy + 1)) -
               (rc(x - 1, yy - 1) + 2.0f * rc(x - 1, yy) + rc(x - 1, yy + 1));
    float gy = (rc(x - 1, yy + 1) + 2.0f * rc(x, yy + 1) + rc(x + 1, yy + 1)) -
               (rc(x - 1, yy - 1) + 2.0f * rc(x, yy - 1) + rc(x + 1, yy - 1));
    float len = std::hypot(gx, gy);
    EdgePixel e;
    e.pixel = static_cast<std::uint32_t>(y * map.width + static_cast<std::size_t>(x));
    e.coverage = r;
    if (len > 1e-6f && std::isfinite(len)) {
      e.normal = {gx / len, gy / len};
      e.offset = edge_offset(e.normal, r);
    } else {
      e.normal = {0.0f, 0.0f};
      e.offset = edge_offset({1.0f, 0.0f}, r);
    }
    out.push_back(e);
  }
}

// Fits a line through the edge points of neighbours facing the same way and turns the edge's
// normal perpendicular to it, so that every pixel of a straight run shares one normal.
void refine_normals(SharpEdges& sharp) {
  std::size_t count = sharp.edges.size();
  if (count == 0) {
    return;
  }
  std::vector<std::array<float, 2>> points(count);
  std::vector<Normal> normals(count);
  for (std::size_t k = 0; k < count; ++k) {
    const EdgePixel& e = sharp.edges[k];
    auto x = static_cast<float>(e.pixel % sharp.width);
    auto y = static_cast<float>(e.pixel / sharp.width);
    points[k] = {x - e.offset * e.normal[0], y - e.offset * e.normal[1]};
    normals[k] = e.normal;
  }
  auto w = static_cast<std::int64_t>(sharp.width);
  auto h = static_cast<std::int64_t>(sharp.height);
  par_units(
      count * 32, std::span<EdgePixel>(sharp.edges), 1, std::span<EdgePixel>(), 0,
      [] { return std::vector<std::array<float, 2>>(); },
      [&](std::vector<std::array<float, 2>>& collected, std::size_t k, std::span<EdgePixel> unit,
          std::span<EdgePixel>) {
        EdgePixel& e = unit[0];
        Normal n = normals[k];
        auto ex = static_cast<std::int64_t>(e.pixel % sharp.width);
        auto ey = static_cast<std::int64_t>(e.pixel / sharp.width);
        collected.clear();
        for (int dy = -REFINE_RADIUS; dy <= REFINE_RADIUS; ++dy) {
          for (int dx = -REFINE_RADIUS; dx <= REFINE_RADIUS; ++dx) {
            if (dx * dx + dy * dy > REFINE_RADIUS * REFINE_RADIUS) {
              continue;
            }
            std::int64_t nx = ex + dx;
            std::int64_t ny = ey + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
              continue;
            }
            std::uint32_t j = sharp.index[static_cast<std::size_t>(ny * w + nx)];
            if (j == 0) {
              continue;
            }
            const Normal& m = normals[j - 1];
            if (m[0] * n[0] + m[1] * n[1] > 0.9f) {
              collected.push_back(points[j - 1]);
            }
          }
        }
        if (collected.size() <= 2) {
          return;
        }
        auto c = static_cast<float>(collected.size());
        float mx = 0;
        float my = 0;
        for (const auto& p : collected) {
          mx += p[0];
          my += p[1];
        }
        mx /= c;
        my /= c;
        float sxx = 0;
        float syy = 0;
        float sxy = 0;
        for (const auto& p : collected) {
          float ux = p[0] - mx;
          float uy = p[1] - my;
          sxx += ux * ux;
          syy += uy * uy;
          sxy += ux * uy;
        }
        float g = (sxx + syy) / 2.0f;
        float hh = std::sqrt(sxy * sxy + (sxx - syy) * (sxx - syy) / 4.0f);
        float spread = std::sqrt(std::max((g + hh) / c, 0.0f));
        float thickness = std::sqrt(std::max((g - hh) / c, 0.0f));
        if (!(spread > 0.7f) || thickness >= 0.1f) {
          return;
        }
        float angle = std::atan2(2.0f * sxy, sxx - syy) / 2.0f;
        float s = std::sin(angle);
        float co = std::cos(angle);
        Normal fitted = (n[1] * co < n[0] * s) ? Normal{s, -co} : Normal{-s, co};
        e.normal = fitted;
        e.offset = edge_offset(fitted, e.coverage);
      });
}

std::optional<std::array<std::int64_t, 2>> nearest_edge_around(const SharpEdges& sharp,
                                                               std::size_t seed, std::int64_t x,
                                                               std::int64_t y) {
  auto sx = static_cast<std::int64_t>(seed % sharp.width);
  auto sy = static_cast<std::int64_t>(seed / sharp.width);
  std::optional<std::array<std::int64_t, 2>> found;
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  for (std::int64_t dy = -1; dy <= 1; ++dy) {
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      std::int64_t cx = sx + dx;
      std::int64_t cy = sy + dy;
      if (cx < 0 || cy < 0 ||
          !sharp.has(static_cast<std::size_t>(cx), static_cast<std::size_t>(cy))) {
        continue;
      }
      std::int64_t d2 = (cx - x) * (cx - x) + (cy - y) * (cy - y);
      if (d2 < best) {
        best = d2;
        found = std::array<std::int64_t, 2>{cx, cy};
      }
    }
  }
  return found;
}

}  // namespace

std::optional<float> SharpEdge::distance(bool inside, float dx, float dy) const {
  if (normal[0] == 0.0f && normal[1] == 0.0f) {
    return std::nullopt;
  }
  float t = (dx * normal[0] + offset) + dy * normal[1];
  float s = inside ? t : -t;
  if (!(s > 0.0f)) {
    return std::nullopt;
  }
  float along = std::fabs(dy * normal[0] - dx * normal[1]);
  float beyond = std::max(along - 0.75f, 0.0f);
  // Within the segment's reach the distance is s itself, as hypot(s, 0) is exactly |s|.
  return beyond == 0.0f ? s : std::hypot(s, beyond);
}

std::optional<SharpEdge> SharpEdges::get(std::size_t pixel) const {
  if (pixel >= index.size()) {
    return std::nullopt;
  }
  std::uint32_t k = index[pixel];
  if (k == 0 || k > edges.size()) {
    return std::nullopt;
  }
  const EdgePixel& e = edges[k - 1];
  return SharpEdge{e.normal, e.offset};
}

bool SharpEdges::has(std::size_t x, std::size_t y) const {
  if (x >= width || y >= height) {
    return false;
  }
  std::size_t i = y * width + x;
  return i < index.size() && index[i] != 0 && index[i] <= edges.size();
}

float edge_offset(Normal normal, float a) {
  if (!std::isfinite(a)) {
    return 0.0f;
  }
  float g1 = std::max(std::fabs(normal[0]), std::fabs(normal[1]));
  float g2 = std::min(std::fabs(normal[0]), std::fabs(normal[1]));
  float a1 = std::clamp(a > 0.5f ? 1.0f - a : a, 0.0f, 0.5f);
  float limit = g1 > 0.0f ? g2 / (2.0f * g1) : 0.0f;
  float d = a1 >= limit ? g1 * (0.5f - a1) : 0.5f * (g1 + g2) - std::sqrt(2.0f * g1 * g2 * a1);
  return a > 0.5f ? d : -d;
}

raster::Result<SharpEdges> sharp_edges(const Map& map) {
  SharpEdges sharp;
  sharp.width = map.width;
  sharp.height = map.height;
  std::size_t n = 0;
  if (map.width == 0 || map.height == 0 || !checked_area(map.width, map.height, n) ||
      map.values.size() != n || n > MAX_EDGE_PIXELS) {
    return sharp;
  }
  std::vector<std::vector<EdgePixel>> rows;
  try {
    rows.resize(map.height);
  } catch (const std::bad_alloc&) {
    return std::unexpected(raster::Error::out_of_memory(map.height * sizeof(rows[0])));
  }
  par_units(
      n, std::span<std::vector<EdgePixel>>(rows), 1, std::span<std::vector<EdgePixel>>(), 0,
      [] { return std::vector<std::uint8_t>(); },
      [&](std::vector<std::uint8_t>& flags, std::size_t y, std::span<std::vector<EdgePixel>> out,
          std::span<std::vector<EdgePixel>>) { detect_row(map, y, flags, out[0]); });
  std::size_t total = 0;
  for (const auto& r : rows) {
    total += r.size();
  }
  auto index = try_scratch<std::uint32_t>(n);
  if (!index) {
    return std::unexpected(index.error());
  }
  par_units(
      n, std::span<std::uint32_t>(*index), map.width, std::span<std::uint32_t>(), 0,
      [] { return NoScratch{}; },
      [](NoScratch&, std::size_t, std::span<std::uint32_t> row, std::span<std::uint32_t>) {
        std::fill(row.begin(), row.end(), 0u);
      });
  try {
    sharp.edges.reserve(total);
  } catch (const std::bad_alloc&) {
    return std::unexpected(raster::Error::out_of_memory(total * sizeof(EdgePixel)));
  }
  for (auto& r : rows) {
    sharp.edges.insert(sharp.edges.end(), r.begin(), r.end());
    r = {};
  }
  sharp.index = std::move(*index);
  for (std::size_t k = 0; k < sharp.edges.size(); ++k) {
    sharp.index[sharp.edges[k].pixel] = static_cast<std::uint32_t>(k + 1);
  }
  refine_normals(sharp);
  return sharp;
}

std::optional<float> edge_distance(const SharpEdges& sharp, std::array<std::int64_t, 2> p,
                                   std::array<std::int64_t, 2> e, bool inside) {
  if (e[0] < 0 || e[1] < 0 ||
      !sharp.has(static_cast<std::size_t>(e[0]), static_cast<std::size_t>(e[1]))) {
    return std::nullopt;
  }
  auto own =
      sharp.get(static_cast<std::size_t>(e[1]) * sharp.width + static_cast<std::size_t>(e[0]));
  if (!own || (own->normal[0] == 0.0f && own->normal[1] == 0.0f)) {
    return std::nullopt;
  }
  auto px = static_cast<float>(p[0]);
  auto py = static_cast<float>(p[1]);
  float rx = px - static_cast<float>(e[0]);
  float ry = py - static_cast<float>(e[1]);
  auto first = own->distance(inside, rx, ry);
  if (!first) {
    return std::nullopt;
  }
  float best = *first;
  float t = (rx * own->normal[0] + own->offset) + ry * own->normal[1];
  float fx = std::round(px - own->normal[0] * t);
  float fy = std::round(py - own->normal[1] * t);
  if (!std::isfinite(fx) || !std::isfinite(fy)) {
    return best;
  }
  auto w = static_cast<std::int64_t>(sharp.width);
  auto h = static_cast<std::int64_t>(sharp.height);
  auto ix = static_cast<std::int64_t>(std::clamp(fx, -4.0f, static_cast<float>(w) + 4.0f));
  auto iy = static_cast<std::int64_t>(std::clamp(fy, -4.0f, static_cast<float>(h) + 4.0f));
  for (std::int64_t y = std::max<std::int64_t>(iy - 2, 0); y <= std::min(iy + 2, h - 1); ++y) {
    for (std::int64_t x = std::max<std::int64_t>(ix - 2, 0); x <= std::min(ix + 2, w - 1); ++x) {
      auto edge = sharp.get(static_cast<std::size_t>(y * w + x));
      if (!edge) {
        continue;
      }
      auto d = edge->distance(inside, px - static_cast<float>(x), py - static_cast<float>(y));
      if (d && *d < best) {
        best = *d;
      }
    }
  }
  return best;
}

namespace {

// A bevel field: the value of every pixel from its own index and position, whether it is a seed,
// its distance to the nearest seed and that seed's index and position. The transform's second
// pass hands these over row by row; a map without seeds goes through the full lists of the
// transform instead.
struct FieldPixel {
  std::size_t index;
  std::int64_t x;
  std::int64_t y;
  bool seed;
  float distance;
  std::uint32_t near;  // the nearest seed's index
  std::int64_t near_x;
  std::int64_t near_y;
};

// Hands every finished row of the field to sink(row, values); rows are finished on the workers of
// the transform's second pass, each row's values in a row list of that worker's own.
template <class IsSeed, class Value>
raster::Result<> bevel_field(const Map& map, IsSeed is_seed_value, Value value,
                             const FieldRows& sink, std::optional<FieldReach> reach) {
  std::size_t n = map.values.size();
  if (n == 0) {
    return {};
  }
  std::size_t w = map.width;
  const float* v = map.values.data();
  // One finished row of squared distances and nearest seeds turned into field values; only the
  // reach-limited transform marks pixels past its reach, and those take the far value.
  float far = reach ? reach->far : 0.0f;
  auto finish_row = [&](std::size_t r, const std::int64_t* d, const auto& nearest) {
    thread_local std::vector<float> row;
    row.resize(w);
    for (std::size_t x = 0; x < w; ++x) {
      if (d[x] == detail::BEYOND) {
        row[x] = far;
        continue;
      }
      std::size_t i = r * w + x;
      row[x] = value(FieldPixel{i, static_cast<std::int64_t>(x), static_cast<std::int64_t>(r),
                                d[x] == 0, std::sqrt(static_cast<float>(d[x])), nearest(x),
                                static_cast<std::int64_t>(nearest.column(x)),
                                static_cast<std::int64_t>(nearest.row(x))});
    }
    sink(r, std::span<const float>(row));
  };
  if (auto limit = reach ? detail::reach_limit(reach->distance) : std::nullopt) {
    detail::within(v, map.width, map.height, *limit, is_seed_value, finish_row);
    return {};
  }
  auto done = detail::exact(
      map.width, map.height, [&](std::size_t i) { return is_seed_value(v[i]); }, finish_row);
  if (!done) {
    return std::unexpected(done.error());
  }
  if (!*done) {
    auto seeds = covered(map, is_seed_value);
    if (!seeds) {
      return std::unexpected(seeds.error());
    }
    auto edt = edt_nearest(*seeds, map.width, map.height);
    if (!edt) {
      return std::unexpected(edt.error());
    }
    std::vector<float> row(w);
    for (std::size_t r = 0; r < map.height; ++r) {
      for (std::size_t x = 0; x < w; ++x) {
        std::size_t i = r * w + x;
        std::uint32_t near = edt->nearest[i];
        row[x] = value(FieldPixel{i, static_cast<std::int64_t>(x), static_cast<std::int64_t>(r),
                                  (*seeds)[i] != 0, edt->distances[i], near,
                                  static_cast<std::int64_t>(near % w),
                                  static_cast<std::int64_t>(near / w)});
      }
      sink(r, std::span<const float>(row));
    }
  }
  return {};
}

raster::Result<Field> into_plane(const Map& map, const SharpEdges& sharp, float size, bool inside) {
  // Every value is written by the rows.
  auto out = try_plane_unset(map.values.size());
  if (!out) {
    return out;
  }
  float* o = out->data();
  std::size_t w = map.width;
  auto done =
      bevel_field_rows(map, sharp, size, inside, [&](std::size_t r, std::span<const float> values) {
        std::copy(values.begin(), values.end(), o + r * w);
      });
  if (!done) {
    return std::unexpected(done.error());
  }
  return out;
}

}  // namespace

raster::Result<> bevel_field_rows(const Map& map, const SharpEdges& sharp, float size, bool inside,
                                  const FieldRows& sink, std::optional<FieldReach> reach) {
  if (inside) {
    return bevel_field(
        map, [](float c) { return c <= EMPTY_COVERAGE; },
        [&](const FieldPixel& p) {
          if (p.seed) {
            return -0.5f;
          }
          // An edge pixel has an empty neighbour, so its nearest seed is at most a diagonal away.
          if (p.distance <= 1.5f) {
            if (auto edge = sharp.get(p.index)) {
              return edge->offset;
            }
          }
          float v = p.distance - 0.5f;
          if (p.distance > size + 2.0f || sharp.is_empty()) {
            return v;
          }
          auto e = nearest_edge_around(sharp, p.near, p.x, p.y);
          if (!e) {
            return v;
          }
          auto r = edge_distance(sharp, {p.x, p.y}, *e, true);
          return r ? std::min(v, *r) : v;
        },
        sink, reach);
  }
  const float* v = map.values.data();
  return bevel_field(
      map, [](float c) { return c > EMPTY_COVERAGE; },
      [&](const FieldPixel& p) {
        // Only covered pixels can be edge pixels.
        if (v[p.index] > EMPTY_COVERAGE) {
          if (auto edge = sharp.get(p.index)) {
            return -edge->offset;
          }
        }
        if (p.seed) {
          return -0.5f;
        }
        float d = p.distance;
        auto edge = sharp.get(p.near);
        if (!edge) {
          return (d - 0.5f) + (1.0f - std::min(v[p.near], 1.0f));
        }
        std::optional<float> r;
        if (d > size + 2.0f) {
          r = edge->distance(false, static_cast<float>(p.x - p.near_x),
                             static_cast<float>(p.y - p.near_y));
        } else {
          r = edge_distance(sharp, {p.x, p.y}, {p.near_x, p.near_y}, false);
        }
        return r ? *r : d - edge->offset;
      },
      sink, reach);
}

raster::Result<Field> bevel_dist_inside(const Map& map, const SharpEdges& sharp, float size) {
  return into_plane(map, sharp, size, true);
}

raster::Result<Field> bevel_dist_outside(const Map& map, const SharpEdges& sharp, float size) {
  return into_plane(map, sharp, size, false);
}

raster::Result<std::pair<Field, Field>> bevel_dists(const Map& map, float size) {
  auto sharp = sharp_edges(map);
  if (!sharp) {
    return std::unexpected(sharp.error());
  }
  auto inside = bevel_dist_inside(map, *sharp, size);
  if (!inside) {
    return std::unexpected(inside.error());
  }
  auto outside = bevel_dist_outside(map, *sharp, size);
  if (!outside) {
    return std::unexpected(outside.error());
  }
  return std::pair<Field, Field>{std::move(*inside), std::move(*outside)};
}

raster::Result<std::pair<Field, Field>> bevel_distance_fields(Field data, std::size_t width,
                                                              std::size_t height, float size) {
  return bevel_dists(Map::from_values(std::move(data), width, height), size);
}

raster::Result<Field> distance_field(FieldKind kind, Field data, std::size_t width,
                                     std::size_t height, float size) {
  Map map = Map::from_values(std::move(data), width, height);
  switch (kind) {
    case FieldKind::OutsideExact:
    case FieldKind::StrokeOutsideExact:
      return dist_outside_by(map, false);
    case FieldKind::InsideExact:
      return dist_inside_by(map, false);
    case FieldKind::BevelOutside: {
      auto sharp = sharp_edges(map);
      if (!sharp) {
        return std::unexpected(sharp.error());
      }
      return bevel_dist_outside(map, *sharp, size);
    }
    case FieldKind::BevelInside: {
      auto sharp = sharp_edges(map);
      if (!sharp) {
        return std::unexpected(sharp.error());
      }
      return bevel_dist_inside(map, *sharp, size);
    }
    case FieldKind::OutsideChamfer:
      return dist_outside_by(map, true);
    case FieldKind::InvertedOutsideChamfer:
      map.map([](float v) { return 1.0f - v; });
      return dist_outside_by(map, true);
    case FieldKind::InsideChamfer:
      return dist_inside_by(map, true);
    case FieldKind::RelativeOutsideExact:
    case FieldKind::RelativeOutsideChamfer: {
      auto lc = local_coverage(map);
      if (!lc) {
        return std::unexpected(lc.error());
      }
      return dist_outside_by(*lc, kind == FieldKind::RelativeOutsideChamfer);
    }
  }
  return dist_outside_by(map, false);
}

}  // namespace ostrel::compose::effects::distance
