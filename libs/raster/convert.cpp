// Whole-surface format conversion and the RGBA readers. Each distinct source tile converts once,
// in its own worker-pool job, with the conversion chosen once per call; CMYK conversions run with
// the calling thread's CMYK space set again inside every job.
#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "base/parallel.hpp"
#include "color/cmyk.hpp"
#include "color/sample.hpp"
#include "raster/codec.hpp"
#include "raster/kernels.hpp"
#include "raster/surface.hpp"
#include "raster/table.hpp"

namespace ostrel::raster {

namespace cv = color::convert;
using color::ColorMode;
using color::SampleType;

namespace {

// Runs `work` with the CMYK space the calling thread had when `space` was captured.
template <class F>
void in_space(const cv::CmykSpaceRef& space, F&& work) {
  cv::with_cmyk_space(space, std::forward<F>(work));
}

// Converts one tile of `source` format into `target` bytes, row by row.
class TileConverter {
 public:
  TileConverter(const PixelFormat& source, const PixelFormat& target)
      : source_(source), target_(target) {}

  void convert(const std::uint8_t* src, std::uint8_t* dst, std::vector<float>& in,
               std::vector<float>& out, std::vector<Rgba>& rgba) const {
    const std::size_t sch = source_.channels();
    const std::size_t tch = target_.channels();
    const std::size_t src_row = sch * TILE_SIDE * color::bytes(source_.sample);
    const std::size_t dst_row = tch * TILE_SIDE * color::bytes(target_.sample);
    const bool same_mode = source_.mode == target_.mode;
    in.resize(sch * TILE_SIDE);
    out.resize(tch * TILE_SIDE);
    for (std::size_t y = 0; y < TILE_SIDE; ++y) {
      const std::uint8_t* s = src + y * src_row;
      std::uint8_t* d = dst + y * dst_row;
      if (same_mode && sch == tch && target_.sample == SampleType::F32) {
        // Decoded samples are the stored floats.
        color::read_samples(std::span<const std::uint8_t>(s, src_row), source_.sample, 0,
                            std::span<float>(reinterpret_cast<float*>(d), sch * TILE_SIDE));
        continue;
      }
      color::read_samples(std::span<const std::uint8_t>(s, src_row), source_.sample, 0, in);
      const float* samples = in.data();
      if (same_mode) {
        if (sch != tch) {
          remap_alpha(in.data(), out.data());
          samples = out.data();
        }
      } else {
        rgba.resize(TILE_SIDE);
        detail::samples_to_rgba(source_, in.data(), rgba.data(), TILE_SIDE);
        detail::rgba_to_samples(target_, rgba.data(), out.data(), TILE_SIDE);
        samples = out.data();
      }
      detail::encode_run(target_.sample, samples, d, tch * TILE_SIDE);
    }
  }

 private:
  // Same colour mode, alpha added as 1 or dropped.
  void remap_alpha(const float* in, float* out) const {
    const std::size_t cc = color::color_channels(source_.mode);
    const std::size_t sch = source_.channels();
    const std::size_t tch = target_.channels();
    for (std::size_t i = 0; i < TILE_SIDE; ++i) {
      std::copy(in + i * sch, in + i * sch + cc, out + i * tch);
      if (target_.alpha) {
        out[i * tch + cc] = 1.0f;
      }
    }
  }

  PixelFormat source_;
  PixelFormat target_;
};

}  // namespace

template <bool Fallible>
static Result<Surface> convert_surface(const Surface& source, const PixelFormat& target) {
  if constexpr (Fallible) {
    if (auto admitted = admit_reservation(4 * source.channels()); !admitted) {
      return std::unexpected(admitted.error());
    }
  }
  std::vector<float> default_values = source.default_pixel();
  Surface out =
      Surface::with_default(target, convert_pixel(source.format(), target, default_values));
  auto entries = source.tiles();
  if (entries.empty()) {
    return out;
  }
  // Distinct tile objects in table order; a tile stored at several coordinates converts once.
  std::unordered_map<std::uintptr_t, std::size_t> index_of;
  std::vector<std::size_t> distinct;  // entry index of each distinct tile's first appearance
  std::vector<std::size_t> slot(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto [it, inserted] = index_of.try_emplace(entries[i].tile.identity(), distinct.size());
    if (inserted) {
      distinct.push_back(i);
    }
    slot[i] = it->second;
  }
  const std::size_t tile_bytes = target.bytes_per_pixel() * TILE_PIXELS;
  std::vector<ByteBuffer> buffers(distinct.size());
  for (auto& buffer : buffers) {
    if constexpr (Fallible) {
      auto reserved = try_allocate_bytes(tile_bytes, Fill::Uninitialised);
      if (!reserved) {
        return std::unexpected(reserved.error());
      }
      buffer = std::move(*reserved);
    } else {
      buffer = allocate_bytes(tile_bytes, Fill::Uninitialised);
    }
  }
  const TileConverter converter(source.format(), target);
  const cv::CmykSpaceRef space = cv::active_cmyk_space();
  base::parallel_for(distinct.size(), [&](std::size_t k) {
    in_space(space, [&] {
      thread_local std::vector<float> in;
      thread_local std::vector<float> mid;
      thread_local std::vector<Rgba> rgba;
      converter.convert(entries[distinct[k]].tile->bytes().data(), buffers[k].get(), in, mid, rgba);
    });
  });
  std::vector<TileRef> converted(distinct.size());
  for (std::size_t k = 0; k < distinct.size(); ++k) {
    converted[k] = TileRef::adopt(std::move(buffers[k]), tile_bytes);
  }
  TilePairs pairs(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    pairs[i] = {entries[i].coord, converted[slot[i]]};
  }
  out.put_tiles(std::move(pairs));
  return out;
}

Surface Surface::convert(const PixelFormat& target) const {
  return *convert_surface<false>(*this, target);
}

Result<Surface> Surface::try_convert(const PixelFormat& target) const {
  return convert_surface<true>(*this, target);
}

namespace {

// The region's tiles as an index space in `Rect::tiles` order.
struct Grid {
  std::int32_t c0 = 0;
  std::int32_t r0 = 0;
  std::uint64_t columns = 0;
  std::uint64_t count = 0;
  explicit Grid(const Rect& r) {
    auto range = r.tiles();
    if (range.empty()) {
      return;
    }
    c0 = range.first_column();
    r0 = range.first_row();
    columns = static_cast<std::uint64_t>(std::int64_t{range.last_column()} - c0 + 1);
    count = r.tile_count();
  }
  TileCoord at(std::uint64_t i) const {
    return {static_cast<std::int32_t>(c0 + static_cast<std::int64_t>(i % columns)),
            static_cast<std::int32_t>(r0 + static_cast<std::int64_t>(i / columns))};
  }
};

Result<> check_output(const Rect& r, std::size_t given) {
  std::size_t needed = 0;
  if (__builtin_mul_overflow(static_cast<std::size_t>(r.width()),
                             static_cast<std::size_t>(r.height()), &needed) ||
      given < needed) {
    return std::unexpected(Error::length_mismatch("RGBA output too short", given, needed));
  }
  return {};
}

}  // namespace

Result<> Surface::read_rgba_into(const Rect& r, std::span<Rgba> out) const {
  if (auto ok = check_output(r, out.size()); !ok) {
    return ok;
  }
  const std::vector<float> default_values = default_pixel();
  const cv::CmykSpaceRef space = cv::active_cmyk_space();
  Rgba default_rgba{};
  in_space(space, [&] { default_rgba = to_rgba(format_, default_values); });
  const std::size_t width = r.width();
  const std::size_t ch = channels();
  const Grid grid(r);
  base::parallel_for(grid.count, [&](std::size_t i) {
    in_space(space, [&] {
      thread_local std::vector<float> scratch;
      TileCoord c = grid.at(i);
      Rect part = c.rect().intersect(r);
      const TileRef* t = tile(c);
      for (std::int32_t y = part.y0; y < part.y1; ++y) {
        Rgba* dst = out.data() + static_cast<std::size_t>(std::int64_t{y} - r.y0) * width +
                    static_cast<std::size_t>(std::int64_t{part.x0} - r.x0);
        std::span<Rgba> span(dst, part.width());
        if (t) {
          decode_tile_row_rgba(format_, (*t)->bytes(), detail::tile_sample(part.x0, y, ch), span,
                               scratch);
        } else {
          std::fill(span.begin(), span.end(), default_rgba);
        }
      }
    });
  });
  return {};
}

Result<> Surface::read_rgba8_into(const Rect& r, std::span<std::array<std::uint8_t, 4>> out) const {
  if (auto ok = check_output(r, out.size()); !ok) {
    return ok;
  }
  const std::vector<float> default_values = default_pixel();
  const cv::CmykSpaceRef space = cv::active_cmyk_space();
  Rgba default_rgba{};
  in_space(space, [&] { default_rgba = to_rgba(format_, default_values); });
  std::array<std::uint8_t, 4> default_bytes{};
  detail::encode_u8(default_rgba.data(), default_bytes.data(), 4);
  const bool direct =
      format_.mode == ColorMode::Rgb && format_.sample == SampleType::U8 && format_.alpha;
  const std::size_t width = r.width();
  const std::size_t ch = channels();
  const Grid grid(r);
  base::parallel_for(grid.count, [&](std::size_t i) {
    in_space(space, [&] {
      thread_local std::vector<float> scratch;
      thread_local std::vector<Rgba> row;
      TileCoord c = grid.at(i);
      Rect part = c.rect().intersect(r);
      const TileRef* t = tile(c);
      const std::size_t n = part.width();
      for (std::int32_t y = part.y0; y < part.y1; ++y) {
        auto* dst = out.data() + static_cast<std::size_t>(std::int64_t{y} - r.y0) * width +
                    static_cast<std::size_t>(std::int64_t{part.x0} - r.x0);
        if (!t) {
          std::fill(dst, dst + n, default_bytes);
        } else if (direct) {
          std::memcpy(dst, (*t)->bytes().data() + detail::tile_sample(part.x0, y, 4), n * 4);
        } else {
          row.resize(n);
          decode_tile_row_rgba(format_, (*t)->bytes(), detail::tile_sample(part.x0, y, ch), row,
                               scratch);
          detail::encode_u8(row.data()->data(), dst->data(), 4 * n);
        }
      }
    });
  });
  return {};
}

Rgba Surface::rgba(std::int32_t x, std::int32_t y) const {
  std::array<float, 5> samples{};
  read_pixel(x, y, samples);
  return to_rgba(format_, samples);
}

}  // namespace ostrel::raster
