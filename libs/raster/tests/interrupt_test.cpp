// Interrupts: fresh cancel answers, clamped progress, the do-nothing interrupt, shared use.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "base/parallel.hpp"
#include "raster/interrupt.hpp"

using ostrel::raster::Cancelled;
using ostrel::raster::Interrupt;

namespace {

TEST(Interrupt, ProgressIsClampedAndFiltered) {
  std::vector<float> seen;
  auto sink = [&](float f) { seen.push_back(f); };
  auto cancel = [] { return false; };
  Interrupt in(cancel, sink);
  for (float f :
       {1.5f, -0.2f, -0.0f, 0.25f, std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
    in.progress(f);
  }
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], 1.0f);
  EXPECT_EQ(seen[1], 0.0f);
  EXPECT_EQ(seen[2], 0.0f);
  EXPECT_TRUE(std::signbit(seen[2]));
  EXPECT_EQ(seen[3], 0.25f);
}

TEST(Interrupt, CancelIsAskedAfresh) {
  int calls = 0;
  auto flips = [&] { return ++calls > 1; };
  Interrupt in = Interrupt::cancel_only(flips);
  EXPECT_TRUE(in.check());
  auto second = in.check();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), Cancelled{});
  EXPECT_TRUE(in.cancelled());
  in.progress(0.5f);  // dropped by `ignore`
  EXPECT_EQ(calls, 3);
  std::ostringstream text;
  text << Cancelled{};
  EXPECT_EQ(text.str(), "cancelled");
}

TEST(Interrupt, UninterruptibleNeverStops) {
  Interrupt in = Interrupt::uninterruptible();
  Interrupt same(ostrel::raster::never, ostrel::raster::ignore);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(in.check());
    EXPECT_FALSE(same.cancelled());
  }
}

TEST(Interrupt, SharedByPoolWorkers) {
  std::atomic<bool> stop{false};
  std::atomic<int> reports{0};
  auto cancel = [&] { return stop.load(); };
  auto sink = [&](float) { reports.fetch_add(1); };
  const Interrupt in(cancel, sink);
  std::atomic<int> cancelled{0};
  ostrel::base::parallel_for(1000, [&](std::size_t i) {
    if (i == 500) {
      stop = true;
    }
    in.progress(static_cast<float>(i) / 1000);
    if (!in.check()) {
      cancelled.fetch_add(1);
    }
  });
  EXPECT_EQ(reports.load(), 1000);
  EXPECT_GT(cancelled.load(), 0);
}

}  // namespace
