// Identities: one counter for all three kinds, raising after loading, the refusal of ids too large
// to keep, the JSON form and the debug text.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/ids.hpp"

namespace json = ostrel::base::json;
using ostrel::doc::DocId;
using ostrel::doc::LayerId;
using ostrel::doc::SmartContentsId;

namespace {

TEST(Ids, AllKindsDrawFromOneCounter) {
  auto a = LayerId::fresh();
  auto b = DocId::fresh();
  auto c = SmartContentsId::fresh();
  EXPECT_GT(a.value, 0u);
  EXPECT_EQ(b.value, a.value + 1);
  EXPECT_EQ(c.value, b.value + 1);
}

TEST(Ids, ConcurrentCallersReceiveDistinctIds) {
  std::vector<std::uint64_t> seen[2];
  auto take = [](std::vector<std::uint64_t>& out) {
    for (int i = 0; i < 10000; ++i) {
      out.push_back(LayerId::fresh().value);
    }
  };
  std::thread t0(take, std::ref(seen[0]));
  std::thread t1(take, std::ref(seen[1]));
  t0.join();
  t1.join();
  std::vector<std::uint64_t> all = seen[0];
  all.insert(all.end(), seen[1].begin(), seen[1].end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.size(), 20000u);
}

TEST(Ids, EnsureIdsAboveRaisesButNeverLowers) {
  auto before = ostrel::doc::peek_next_id();
  ASSERT_TRUE(ostrel::doc::ensure_ids_above(0).has_value());
  EXPECT_EQ(ostrel::doc::peek_next_id(), before);

  std::uint64_t loaded = before + 1000;
  ASSERT_TRUE(ostrel::doc::ensure_ids_above(loaded).has_value());
  EXPECT_EQ(LayerId::fresh().value, loaded + 1);
}

// A loaded id near 2^64 would leave the counter at its end, where the next additions wrap to 0
// and hand out ids that existing layers already carry: such ids are refused, not kept.
TEST(Ids, IdsTooLargeToKeepAreRefused) {
  auto before = ostrel::doc::peek_next_id();
  for (std::uint64_t n :
       {std::numeric_limits<std::uint64_t>::max(), ostrel::doc::MAX_KEPT_ID + 1}) {
    auto result = ostrel::doc::ensure_ids_above(n);
    ASSERT_FALSE(result.has_value()) << n;
    EXPECT_EQ(result.error().message, "id " + std::to_string(n) + " is too large to keep");
  }
  EXPECT_EQ(ostrel::doc::peek_next_id(), before);
  EXPECT_TRUE(ostrel::doc::ensure_ids_above(ostrel::doc::MAX_KEPT_ID - 5000).has_value());
  auto next = LayerId::fresh().value;
  EXPECT_EQ(next, ostrel::doc::MAX_KEPT_ID - 4999);
}

TEST(Ids, JsonForm) {
  EXPECT_EQ(json::to_text(LayerId{12}).value(), "12");
  EXPECT_EQ(json::from_text<LayerId>("5").value(), LayerId{5});
  EXPECT_EQ(json::from_text<DocId>("18446744073709551615").value().value,
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(json::to_text(std::vector<LayerId>{{3}, {1}}).value(), "[3,1]");
  EXPECT_EQ(json::from_text<std::optional<LayerId>>("null").value(), std::nullopt);

  struct Bad {
    const char* text;
    const char* message;
  };
  for (const Bad& bad : {Bad{"-1", "invalid value: integer `-1`, expected u64"},
                         Bad{"1.5", "invalid type: floating point `1.5`, expected u64"},
                         Bad{"\"5\"", "invalid type: string \"5\", expected u64"},
                         Bad{"null", "invalid type: null, expected u64"}}) {
    auto result = json::from_text<LayerId>(bad.text);
    ASSERT_FALSE(result.has_value()) << bad.text;
    EXPECT_EQ(result.error().message, bad.message);
  }
}

TEST(Ids, DebugText) {
  EXPECT_EQ(to_string(DocId{12}), "DocId(12)");
  EXPECT_EQ(to_string(LayerId{7}), "LayerId(7)");
}

}  // namespace
