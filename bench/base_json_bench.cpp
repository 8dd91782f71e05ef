// The record layer against nlohmann on the same tree of 100,000 small records.
#include <string>
#include <vector>

#include "base/json/codec.hpp"
#include "base/json/writer.hpp"
#include "common/ratio.hpp"
#include "format/finite.hpp"

namespace benchrec {

struct Item {
  std::string name;
  std::int32_t id = 0;
  float x = 0;
  float y = 0;
  bool visible = true;
  std::vector<float> weights;
};

constexpr auto json_schema(std::type_identity<Item>) {
  using namespace ostrel::base::json;
  return record<Item>("Item", field("name", &Item::name), field("id", &Item::id),
                      field("x", &Item::x), field("y", &Item::y), field("visible", &Item::visible),
                      field("weights", &Item::weights));
}

}  // namespace benchrec

namespace {

namespace json = ostrel::base::json;
using benchrec::Item;

const std::vector<Item>& items() {
  static const std::vector<Item> all = [] {
    std::vector<Item> v;
    for (int i = 0; i < 100000; ++i) {
      float f = static_cast<float>(i) * 0.37f;
      v.push_back({"layer " + std::to_string(i), i, f, f / 3.0f, i % 3 != 0, {f, 1.0f / (f + 1)}});
    }
    return v;
  }();
  return all;
}

const json::OrderedValue& hand_built() {
  static const json::OrderedValue tree = [] {
    json::OrderedValue array = json::OrderedValue::array();
    for (const auto& it : items()) {
      json::OrderedValue o;
      o["name"] = it.name;
      o["id"] = it.id;
      o["x"] = it.x;
      o["y"] = it.y;
      o["visible"] = it.visible;
      o["weights"] = it.weights;
      array.push_back(std::move(o));
    }
    return array;
  }();
  return tree;
}

const std::string& text() {
  static const std::string t = json::to_text(items()).value();
  return t;
}

void BM_DumpOrdered(benchmark::State& state) {
  const auto& tree = hand_built();
  for (auto _ : state) {
    benchmark::DoNotOptimize(tree.dump());
  }
}

void BM_WriteRecords(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(json::to_text(items()));
  }
}

void BM_NlohmannParse(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(json::Value::parse(text()));
  }
}

void BM_ReadRecords(benchmark::State& state) {
  for (auto _ : state) {
    auto back = json::from_text<std::vector<Item>>(text());
    if (!back) {
      state.SkipWithError("read failed");
    }
    benchmark::DoNotOptimize(back);
  }
}

void BM_FiniteCheck(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(ostrel::format::finite::check(items()));
  }
}

}  // namespace

BENCHMARK(BM_DumpOrdered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiniteCheck)->Unit(benchmark::kMillisecond);
OSTREL_RATIO("write 100k records vs ordered_json::dump", "BM_WriteRecords", "BM_DumpOrdered", 1.5);
OSTREL_RATIO("read 100k records vs json::parse", "BM_ReadRecords", "BM_NlohmannParse", 2.0);
OSTREL_RATIO("finite check vs write", "BM_FiniteCheck", "BM_WriteRecords", 0.3);
OSTREL_BENCH_MAIN();
