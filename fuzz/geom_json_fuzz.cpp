// Arbitrary text into the geometry and warp readers and the style parser: never a crash, a hang or
// an unbounded allocation; a warp that reads back writes and reads again to the same text, and
// whatever mesh it holds can be validated, evaluated and converted without reading outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json/writer.hpp"
#include "geom/affine.hpp"
#include "geom/rect.hpp"
#include "geom/warp/warp.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace json = ostrel::base::json;
  namespace warp = ostrel::geom::warp;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)warp::parse_warp_style(text);
  const json::ParseLimits limits{.max_bytes = 1 << 20, .max_depth = 64};
  (void)json::from_text<ostrel::geom::Rect>(text, limits);
  (void)json::from_text<ostrel::geom::Affine>(text, limits);
  auto w = json::from_text<warp::Warp>(text, limits);
  if (!w) {
    return 0;
  }
  auto written = json::to_text(*w).value();
  auto again = json::from_text<warp::Warp>(written);
  if (again && json::to_text(*again).value() != written) {
    std::abort();
  }
  if (w->mesh && w->mesh->points.size() <= 4096) {
    (void)w->mesh->is_valid();
    (void)w->map(1, 2);
    (void)w->is_identity();
    warp::BezierMesh m = *w->mesh;
    m.split_u(0.5);
    m.remove_split_v(1);
    m.transpose();
    std::vector<ostrel::geom::Point> base = m.points;
    m.drag_point(base, 3, {1, 1});
    m.pull(base, {1, 1}, 0.3, 0.6);
  }
  (void)w->to_mesh(3, 2);
  return 0;
}
