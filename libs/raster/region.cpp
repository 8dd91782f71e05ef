// Region and interleaved pixel I/O: float regions, interleaved bytes, strided channel reads and
// solid fills. Tiles of a region are the unit of parallel work; rows are decoded or encoded as
// whole spans, never pixel by pixel.
#include <algorithm>
#include <cstring>
#include <limits>

#include "base/parallel.hpp"
#include "color/sample.hpp"
#include "raster/kernels.hpp"
#include "raster/surface.hpp"
#include "raster/table.hpp"
#include "raster/tile_write.hpp"

namespace ostrel::raster {

namespace {

// The tile coordinates of a range as an index space: index i is column c0 + i % columns of row
// r0 + i / columns, the order of `Rect::tiles`.
struct TileGrid {
  std::int32_t c0 = 0;
  std::int32_t r0 = 0;
  std::uint64_t columns = 0;
  std::uint64_t count = 0;

  explicit TileGrid(const Rect& r) {
    geom::TileRange range = r.tiles();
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

// channels x width x height, or nothing when it does not fit a machine word.
std::optional<std::size_t> sample_count(const Rect& r, std::size_t per_pixel) {
  std::size_t area = 0;
  std::size_t n = 0;
  if (__builtin_mul_overflow(static_cast<std::size_t>(r.width()),
                             static_cast<std::size_t>(r.height()), &area) ||
      __builtin_mul_overflow(area, per_pixel, &n)) {
    return std::nullopt;
  }
  return n;
}

// Fills `n` pixels of `channels` floats with one decoded pixel.
void fill_pixels(float* out, std::size_t n, const std::vector<float>& pixel) {
  if (pixel.size() == 1) {
    std::fill(out, out + n, pixel[0]);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    std::copy(pixel.begin(), pixel.end(), out + i * pixel.size());
  }
}

// Copies `bpp` bytes `n` times.
void repeat_pixel(std::uint8_t* out, std::size_t n, std::span<const std::uint8_t> pixel) {
  for (std::size_t i = 0; i < n; ++i) {
    std::memcpy(out + i * pixel.size(), pixel.data(), pixel.size());
  }
}

}  // namespace

// ---- reading floats ----

void Surface::read_samples_into(const Rect& r, std::span<float> out) const {
  if (r.is_empty() || out.empty()) {
    return;
  }
  const std::size_t ch = channels();
  const std::uint64_t width = r.width();
  const std::uint64_t row_len = width * ch;
  // Rows past the buffer's end hold no span that fits; stop walking before them.
  Rect walk = r;
  std::uint64_t fitting_rows = out.size() / row_len + 1;
  if (fitting_rows < r.height()) {
    walk.y1 =
        static_cast<std::int32_t>(std::int64_t{r.y0} + static_cast<std::int64_t>(fitting_rows));
  }
  const std::vector<float> default_values = default_pixel();
  const bool default_zero = default_.all_zero();
  const color::SampleType type = format_.sample;
  const TileGrid grid(walk);
  base::parallel_for(grid.count, [&](std::size_t i) {
    TileCoord c = grid.at(i);
    Rect part = c.rect().intersect(r);
    if (part.is_empty()) {
      return;
    }
    const TileRef* t = tile(c);
    const std::size_t count = ch * part.width();
    for (std::int32_t y = part.y0; y < part.y1; ++y) {
      std::uint64_t start = ch * (static_cast<std::uint64_t>(std::int64_t{y} - r.y0) * width +
                                  static_cast<std::uint64_t>(std::int64_t{part.x0} - r.x0));
      if (start > out.size() || count > out.size() - start) {
        continue;
      }
      float* dst = out.data() + start;
      if (t) {
        detail::decode_run(
            type, (*t)->bytes().data() + detail::tile_sample(part.x0, y, ch) * color::bytes(type),
            dst, count);
      } else if (default_zero) {
        std::fill(dst, dst + count, 0.0f);
      } else {
        fill_pixels(dst, part.width(), default_values);
      }
    }
  });
}

std::vector<float> Surface::read_region(const Rect& r) const {
  auto n = sample_count(r, channels());
  if (!n) {
    out_of_memory(std::numeric_limits<std::size_t>::max());
  }
  auto out = or_out_of_memory(*n * sizeof(float), [&] { return std::vector<float>(*n); });
  read_samples_into(r, out);
  return out;
}

Result<std::vector<float>> Surface::try_read_region(const Rect& r) const {
  auto n = sample_count(r, channels());
  if (!n || *n >= (std::size_t{1} << 62)) {
    return std::unexpected(Error::too_large());
  }
  if (auto admitted = admit_reservation(*n * sizeof(float)); !admitted) {
    return std::unexpected(admitted.error());
  }
  std::vector<float> out;
  try {
    out.resize(*n);
  } catch (const std::bad_alloc&) {
    return std::unexpected(Error::out_of_memory(*n * sizeof(float)));
  }
  read_samples_into(r, out);
  return out;
}

void Surface::read_region_into(const Rect& r, std::vector<float>& out) const {
  auto n = sample_count(r, channels());
  if (!n) {
    out_of_memory(std::numeric_limits<std::size_t>::max());
  }
  // Every sample is written below, so a buffer of the right size needs no clearing.
  if (out.size() != *n) {
    or_out_of_memory(*n * sizeof(float), [&] { out.resize(*n); });
  }
  read_samples_into(r, out);
}

// ---- preparing tiles for writing ----

Result<std::vector<std::uint8_t*>> Surface::prepare_region(const Rect& r, bool fallible) {
  const TileGrid grid(r);
  std::vector<TileCoord> coords(grid.count);
  for (std::size_t i = 0; i < coords.size(); ++i) {
    coords[i] = grid.at(i);
  }
  // Plan first: absent coordinates get new tiles of the default pixel; present tiles that
  // another holder can reach get private copies, except those shared only with weak references,
  // whose bytes move without copying. With `fallible`, every reservation happens here, before
  // the surface changes at all.
  const bool table_shared = table_ && table_->refs.load(std::memory_order_acquire) != 1;
  std::vector<TileEntry> created;
  std::vector<TileEntry> copies;
  for (const TileCoord& c : coords) {
    const TileRef* present = tile(c);
    if (!present) {
      if (fallible) {
        auto fresh = TileRef::try_filled(format_, default_.view());
        if (!fresh) {
          return std::unexpected(fresh.error());
        }
        created.push_back({c, std::move(*fresh)});
      } else {
        created.push_back({c, TileRef::filled(format_, default_.view())});
      }
    } else if (fallible && (table_shared || present->strong_count() > 1)) {
      auto copy = present->try_clone();
      if (!copy) {
        return std::unexpected(copy.error());
      }
      copies.push_back({c, std::move(*copy)});
    }
  }
  // Commit: nothing below reports a failure.
  auto& entries = own_entries();
  for (auto& copy : copies) {
    auto it = std::lower_bound(entries.begin(), entries.end(), copy.coord, detail::entry_before);
    it->tile = std::move(copy.tile);
  }
  detail::merge_entries(entries, std::move(created));
  std::vector<std::uint8_t*> out(coords.size());
  for (std::size_t i = 0; i < coords.size(); ++i) {
    auto it = std::lower_bound(entries.begin(), entries.end(), coords[i], detail::entry_before);
    out[i] = it->tile.make_mut().data();
  }
  return out;
}

// ---- writing floats ----

Result<> Surface::write_region(const Rect& r, std::span<const float> data) {
  auto n = sample_count(r, channels());
  if (!n || *n != data.size()) {
    return std::unexpected(
        Error::length_mismatch("region data length mismatch", data.size(), n.value_or(SIZE_MAX)));
  }
  auto tiles = prepare_region(r, false);
  const TileGrid grid(r);
  const std::size_t row_pixels = r.width();
  base::parallel_for(tiles->size(), [&](std::size_t i) {
    detail::write_tile_unchecked((*tiles)[i], grid.at(i), r, data.data(), row_pixels, channels(),
                                 format_.sample);
  });
  return {};
}

Result<> Surface::try_write_region(const Rect& r, std::span<const float> data) {
  auto n = sample_count(r, channels());
  if (!n) {
    return std::unexpected(Error::too_large());
  }
  if (*n != data.size()) {
    return std::unexpected(Error::length_mismatch("region data length mismatch", data.size(), *n));
  }
  auto tiles = prepare_region(r, true);
  if (!tiles) {
    return std::unexpected(tiles.error());
  }
  const TileGrid grid(r);
  const std::size_t row_pixels = r.width();
  base::parallel_for(tiles->size(), [&](std::size_t i) {
    detail::write_tile_unchecked((*tiles)[i], grid.at(i), r, data.data(), row_pixels, channels(),
                                 format_.sample);
  });
  return {};
}

Result<> Surface::write_region_par(const Rect& r, std::span<const float> data) {
  auto n = sample_count(r, channels());
  if (!n || *n != data.size()) {
    return std::unexpected(
        Error::length_mismatch("region data length mismatch", data.size(), n.value_or(SIZE_MAX)));
  }
  TilePairs pairs = take_tiles(r);
  const std::size_t row_pixels = r.width();
  const std::size_t ch = channels();
  const color::SampleType type = format_.sample;
  base::parallel_for(pairs.size(), [&](std::size_t i) {
    auto bytes = pairs[i].tile.make_mut();
    detail::write_tile_unchecked(bytes.data(), pairs[i].coord, r, data.data(), row_pixels, ch,
                                 type);
  });
  put_tiles(std::move(pairs));
  return {};
}

// ---- interleaved bytes ----

std::vector<std::uint8_t> Surface::to_interleaved(const Rect& r) const {
  const std::size_t bpp = format_.bytes_per_pixel();
  auto n = sample_count(r, bpp);
  if (!n) {
    out_of_memory(std::numeric_limits<std::size_t>::max());
  }
  auto out = or_out_of_memory(*n, [&] { return std::vector<std::uint8_t>(*n); });
  const std::size_t width = r.width();
  const TileGrid grid(r);
  base::parallel_for(grid.count, [&](std::size_t i) {
    TileCoord c = grid.at(i);
    Rect part = c.rect().intersect(r);
    const TileRef* t = tile(c);
    const std::size_t count = part.width();
    for (std::int32_t y = part.y0; y < part.y1; ++y) {
      std::uint8_t* dst =
          out.data() + bpp * (static_cast<std::size_t>(std::int64_t{y} - r.y0) * width +
                              static_cast<std::size_t>(std::int64_t{part.x0} - r.x0));
      if (t) {
        std::memcpy(dst, (*t)->bytes().data() + detail::tile_sample(part.x0, y, bpp), count * bpp);
      } else {
        repeat_pixel(dst, count, default_.view());
      }
    }
  });
  return out;
}

Result<> Surface::write_interleaved(const Rect& r, std::span<const std::uint8_t> data) {
  const std::size_t bpp = format_.bytes_per_pixel();
  auto n = sample_count(r, bpp);
  if (!n || *n != data.size()) {
    return std::unexpected(
        Error::length_mismatch("interleaved length mismatch", data.size(), n.value_or(SIZE_MAX)));
  }
  auto tiles = prepare_region(r, false);
  const std::size_t width = r.width();
  const TileGrid grid(r);
  base::parallel_for(tiles->size(), [&](std::size_t i) {
    Rect part = grid.at(i).rect().intersect(r);
    for (std::int32_t y = part.y0; y < part.y1; ++y) {
      const std::uint8_t* src =
          data.data() + bpp * (static_cast<std::size_t>(std::int64_t{y} - r.y0) * width +
                               static_cast<std::size_t>(std::int64_t{part.x0} - r.x0));
      std::memcpy((*tiles)[i] + detail::tile_sample(part.x0, y, bpp), src, part.width() * bpp);
    }
  });
  return {};
}

Result<Surface> Surface::from_interleaved(const PixelFormat& format, const Rect& r,
                                          std::span<const std::uint8_t> data) {
  Surface s(format);
  if (auto written = s.write_interleaved(r, data); !written) {
    return std::unexpected(written.error());
  }
  return s;
}

// ---- strided channel reads ----

Result<> Surface::sample_row_strided(std::int32_t y, std::int32_t x0, std::int32_t step,
                                     std::size_t channel, std::span<float> out) const {
  const std::size_t ch = channels();
  if (channel >= ch) {
    return std::unexpected(Error::out_of_range("channel " + std::to_string(channel) +
                                               " is out of range for " + std::to_string(ch) +
                                               " channels"));
  }
  const std::int64_t stride = std::max<std::int32_t>(step, 1);
  const float dv = color::read_sample(default_.view(), format_.sample, channel);
  const std::size_t sample_bytes = color::bytes(format_.sample);
  std::int64_t x = x0;
  std::size_t i = 0;
  while (i < out.size()) {
    if (x > std::numeric_limits<std::int32_t>::max()) {
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.end(), dv);
      break;
    }
    auto x32 = static_cast<std::int32_t>(x);
    std::int64_t left_in_tile = 256 - (x32 & 255);
    auto in_tile = static_cast<std::size_t>((left_in_tile + stride - 1) / stride);
    in_tile = std::min(in_tile, out.size() - i);
    const TileRef* t = tile(TileCoord::containing(x32, y));
    if (t) {
      const std::uint8_t* bytes = (*t)->bytes().data();
      for (std::size_t k = 0; k < in_tile; ++k) {
        auto px = static_cast<std::int32_t>(x + static_cast<std::int64_t>(k) * stride);
        std::size_t sample = detail::tile_sample(px, y, ch) + channel;
        switch (format_.sample) {
          case color::SampleType::U8:
            out[i + k] = color::SampleCodec<color::SampleType::U8>::decode(bytes + sample);
            break;
          case color::SampleType::U16:
            out[i + k] =
                color::SampleCodec<color::SampleType::U16>::decode(bytes + sample * sample_bytes);
            break;
          case color::SampleType::F32:
            out[i + k] =
                color::SampleCodec<color::SampleType::F32>::decode(bytes + sample * sample_bytes);
            break;
        }
      }
    } else {
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i), in_tile, dv);
    }
    i += in_tile;
    x += stride * static_cast<std::int64_t>(in_tile);
  }
  return {};
}

// ---- solid fills ----

Result<> Surface::fill_rect(const Rect& r, std::span<const float> values) {
  const std::size_t ch = channels();
  if (values.size() < ch) {
    return std::unexpected(Error::length_mismatch("fill pixel too short", values.size(), ch));
  }
  const PixelBytes pixel = encode_values(format_, values.first(ch));
  const TileGrid grid(r);
  // Fully covered coordinates all share one solid tile; the others are written row by row.
  TileRef solid;
  std::vector<TileEntry> whole;
  std::vector<TileCoord> partial;
  or_out_of_memory(grid.count * sizeof(TileEntry), [&] {
    whole.reserve(grid.count);
    partial.reserve(std::min<std::uint64_t>(grid.count, 4096));
  });
  for (std::uint64_t i = 0; i < grid.count; ++i) {
    TileCoord c = grid.at(i);
    Rect tr = c.rect();
    if (r.contains_rect(tr) && !tr.is_empty()) {
      if (!solid) {
        solid = TileRef::filled(format_, pixel.view());
      }
      whole.push_back({c, solid});
    } else {
      partial.push_back(c);
    }
  }
  detail::merge_entries(own_entries(), std::move(whole));
  // Partial tiles: made present and private in one batch, then filled in parallel.
  std::vector<TileEntry> created;
  for (const TileCoord& c : partial) {
    if (!tile(c)) {
      created.push_back({c, TileRef::filled(format_, default_.view())});
    }
  }
  auto& entries = own_entries();
  detail::merge_entries(entries, std::move(created));
  std::vector<std::uint8_t*> bytes(partial.size());
  for (std::size_t i = 0; i < partial.size(); ++i) {
    auto it = std::lower_bound(entries.begin(), entries.end(), partial[i], detail::entry_before);
    bytes[i] = it->tile.make_mut().data();
  }
  const std::size_t bpp = pixel.size();
  base::parallel_for(partial.size(), [&](std::size_t i) {
    Rect part = partial[i].rect().intersect(r);
    for (std::int32_t y = part.y0; y < part.y1; ++y) {
      repeat_pixel(bytes[i] + detail::tile_sample(part.x0, y, bpp), part.width(), pixel.view());
    }
  });
  return {};
}

}  // namespace ostrel::raster
