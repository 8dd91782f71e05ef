// Shared tiles: filling, exact uniqueness with strong and weak references, copy-on-write that
// gives every other holder an unchanged object, per-tile scans and the error texts.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "raster/memory.hpp"
#include "raster/tile.hpp"

using namespace ostrel::raster;
using ostrel::color::ColorMode;
using ostrel::color::PixelFormat;
using ostrel::color::SampleType;

namespace {

const PixelFormat RGBA8{ColorMode::Rgb, SampleType::U8, true};
const std::uint8_t ZERO[4] = {0, 0, 0, 0};
const std::uint8_t RED[4] = {255, 0, 0, 128};

TEST(Tile, Filled) {
  TileRef zero = TileRef::filled(RGBA8, ZERO);
  ASSERT_EQ(zero->size(), 262144u);
  EXPECT_TRUE(zero->is_filled_with(ZERO));
  TileRef red = TileRef::filled(RGBA8, RED);
  EXPECT_TRUE(red->is_filled_with(RED));
  EXPECT_TRUE(red->is_uniform(4));
  EXPECT_EQ(red->bytes()[262144 - 4], 255);
  EXPECT_EQ(red->bytes()[262143], 128);
  auto tried = TileRef::try_filled(RGBA8, RED);
  ASSERT_TRUE(tried);
  EXPECT_TRUE(tiles_equal(*tried, red));
  EXPECT_FALSE(same_tile(*tried, red));
  ScopedAllocationFailure fail;
  auto refused = TileRef::try_filled(RGBA8, RED);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), Error::out_of_memory(262144));
}

TEST(Tile, UniquenessCountsStrongAndWeak) {
  TileRef a = TileRef::filled(RGBA8, RED);
  EXPECT_TRUE(a.is_unique());
  {
    TileRef b = a;
    EXPECT_FALSE(a.is_unique());
    EXPECT_FALSE(b.is_unique());
  }
  EXPECT_TRUE(a.is_unique());
  WeakTileRef w = a.downgrade();
  EXPECT_FALSE(a.is_unique());
  EXPECT_TRUE(same_tile(w.lock(), a));
  { WeakTileRef w2 = w; }
  w = WeakTileRef();
  EXPECT_TRUE(a.is_unique());
}

TEST(Tile, MakeMutInPlaceWhenUnique) {
  TileRef a = TileRef::filled(RGBA8, RED);
  auto id = a.identity();
  auto bytes = a.make_mut();
  bytes[0] = 7;
  EXPECT_EQ(a.identity(), id);
  EXPECT_EQ(a->bytes()[0], 7);
}

TEST(Tile, MakeMutCopiesForOtherStrongHolders) {
  TileRef a = TileRef::filled(RGBA8, RED);
  TileRef b = a;
  a.make_mut()[0] = 1;
  EXPECT_FALSE(same_tile(a, b));
  EXPECT_EQ(b->bytes()[0], 255);
  EXPECT_EQ(a->bytes()[0], 1);
  EXPECT_TRUE(a.is_unique());
  EXPECT_TRUE(b.is_unique());
}

TEST(Tile, MakeMutMovesBytesAwayFromWeakHolders) {
  TileRef a = TileRef::filled(RGBA8, RED);
  const std::uint8_t* pixels = a->bytes().data();
  auto old_id = a.identity();
  WeakTileRef cache = a.downgrade();
  auto bytes = a.make_mut();
  EXPECT_NE(a.identity(), old_id);
  EXPECT_EQ(bytes.data(), pixels);  // moved, not copied
  EXPECT_TRUE(cache.expired());
  EXPECT_FALSE(cache.lock());
  EXPECT_TRUE(a.is_unique());
}

TEST(Tile, TryMakeMutLeavesTheReferenceOnFailure) {
  TileRef a = TileRef::filled(RGBA8, RED);
  TileRef b = a;
  ScopedAllocationFailure fail;
  auto bytes = a.try_make_mut();
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().message(), "not enough memory to allocate 262144 bytes");
  EXPECT_TRUE(same_tile(a, b));
}

TEST(Tile, WeakReferencesOutliveThePixels) {
  WeakTileRef w;
  {
    TileRef a = TileRef::filled(RGBA8, RED);
    w = a.downgrade();
    EXPECT_FALSE(w.expired());
  }
  EXPECT_TRUE(w.expired());
  EXPECT_FALSE(w.lock());
}

TEST(Tile, ConcurrentReferencesKeepCountsExact) {
  TileRef a = TileRef::filled(RGBA8, RED);
  WeakTileRef w = a.downgrade();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        TileRef s = w.lock();
        TileRef copy = a;
        WeakTileRef again = copy.downgrade();
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_FALSE(a.is_unique());
  w = WeakTileRef();
  EXPECT_TRUE(a.is_unique());
}

TEST(Tile, ContentBounds) {
  const std::uint8_t def[4] = {0, 0, 0, 255};
  TileRef t = TileRef::filled(RGBA8, def);
  EXPECT_FALSE(t->content_bounds(def));
  auto bytes = t.make_mut();
  // A transparent pixel whose colour is the default's still differs in its alpha byte.
  bytes[(7 * 256 + 3) * 4 + 3] = 0;
  EXPECT_EQ(t->content_bounds(def), (std::array<std::uint16_t, 4>{3, 7, 4, 8}));
  bytes[(200 * 256 + 255) * 4] = 1;
  bytes[(9 * 256 + 0) * 4 + 1] = 1;
  EXPECT_EQ(t->content_bounds(def), (std::array<std::uint16_t, 4>{0, 7, 256, 201}));
  EXPECT_FALSE(t->is_uniform(4));
}

TEST(Memory, RecycledTileMemoryComesBackZeroedWhenAsked) {
  for (int round = 0; round < 3; ++round) {
    ByteBuffer dirty = allocate_bytes(262144, Fill::Uninitialised);
    std::memset(dirty.get(), 0xab, 262144);
  }
  ByteBuffer clean = allocate_bytes(262144, Fill::Zero);
  for (std::size_t i = 0; i < 262144; i += 4093) {
    ASSERT_EQ(clean[i], 0) << i;
  }
  EXPECT_TRUE(TileRef::filled(RGBA8, ZERO)->is_filled_with(ZERO));
  trim_tile_memory_cache();
}

TEST(Error, Texts) {
  EXPECT_EQ(Error::too_large().message(), "requested surface allocation is too large");
  EXPECT_EQ(Error::out_of_memory(262144).message(), "not enough memory to allocate 262144 bytes");
  EXPECT_EQ(Error::length_mismatch("region data length mismatch", 11, 12).message(),
            "region data length mismatch (got 11, expected 12)");
}

}  // namespace
