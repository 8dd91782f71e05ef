// The frame timeline and video sources: construction, stepping, time, repair and JSON forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/json/writer.hpp"
#include "doc/video/timeline.hpp"

namespace json = ostrel::base::json;
using namespace ostrel::doc::video;

namespace {

Timeline make(std::uint64_t duration, std::uint64_t current, std::uint64_t work_start,
              std::uint64_t work_end, float fps) {
  Timeline t;
  t.duration = duration;
  t.current = current;
  t.work_start = work_start;
  t.work_end = work_end;
  t.fps = fps;
  return t;
}

TEST(Timeline, NewKeepsInvariants) {
  EXPECT_EQ(Timeline(0, 24.0f), make(1, 0, 0, 1, 24.0f));
  const float inf = std::numeric_limits<float>::infinity();
  for (float bad : {0.0f, -5.0f, inf, std::nanf("")}) {
    EXPECT_EQ(Timeline(100, bad).fps, 30.0f) << bad;
  }
  float tiny = std::numeric_limits<float>::denorm_min();
  EXPECT_EQ(Timeline(100, tiny).fps, tiny);
}

TEST(Timeline, StepStopsAtTheEnds) {
  struct Case {
    std::uint64_t duration;
    std::uint64_t current;
    std::int64_t delta;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {100, 98, 5, 99},
      {100, 3, -5, 0},
      {100, 50, std::numeric_limits<std::int64_t>::min(), 0},
      {100, 50, std::numeric_limits<std::int64_t>::max(), 99},
      {0, 7, 3, 0},
      {0, 7, -3, 0},
  };
  for (const Case& c : cases) {
    Timeline t = make(c.duration, c.current, 0, 1, 30.0f);
    t.step(c.delta);
    EXPECT_EQ(t.current, c.expected) << c.current << " + " << c.delta;
  }
}

TEST(Timeline, Time) {
  EXPECT_EQ(make(100, 48, 0, 1, 24.0f).time(), 2.0f);
  float slow = 48.0f / 0.001f;
  for (float bad : {0.0f, -3.0f, std::nanf("")}) {
    EXPECT_EQ(make(100, 48, 0, 1, bad).time(), slow) << bad;
  }
  EXPECT_LT(slow, 48000.0f);
}

TEST(Timeline, ClampRepairs) {
  struct Case {
    Timeline before;
    Timeline after;
  };
  const Case cases[] = {
      {make(0, 7, 9, 3, -1.0f), make(1, 0, 0, 1, 30.0f)},
      {make(10, 0, 4, 50, 24.0f), make(10, 0, 4, 10, 24.0f)},
      {make(10, 0, 6, 6, 24.0f), make(10, 0, 6, 7, 24.0f)},
      {make(10, 0, 20, 5, 24.0f), make(10, 0, 9, 10, 24.0f)},
  };
  for (const Case& c : cases) {
    Timeline t = c.before;
    t.clamp();
    EXPECT_EQ(t, c.after);
  }
}

TEST(Timeline, JsonForm) {
  Timeline t = make(100, 3, 2, 50, 23.976f);
  auto text = json::to_text(t).value();
  EXPECT_EQ(text, R"({"fps":23.976,"duration":100,"current":3,"work_start":2,"work_end":50})");
  EXPECT_EQ(json::from_text<Timeline>(text).value(), t);
  EXPECT_EQ(json::from_text<Timeline>(R"({"fps":24,"duration":5,"current":0,"work_end":5})")
                .value()
                .work_start,
            0u);
  EXPECT_EQ(json::from_text<Timeline>(R"({"fps":24,"duration":5,"current":0})").error().message,
            "missing field `work_end`");
  EXPECT_EQ(json::from_text<Timeline>("[24,5,0,0]").error().message,
            "invalid length 4, expected struct Timeline with 5 elements");
  EXPECT_EQ(json::from_text<Timeline>("[24,5,0,0,5,1]").error().message,
            "invalid length 6, expected fewer elements in array");
  EXPECT_EQ(json::from_text<Timeline>("1").error().message,
            "invalid type: integer `1`, expected struct Timeline");
  EXPECT_EQ(json::from_text<std::optional<Timeline>>("null").value(), std::nullopt);
  // A non-finite rate is written as null, which the reader refuses.
  EXPECT_EQ(json::to_text(make(1, 0, 0, 1, std::nanf(""))).value(),
            R"({"fps":null,"duration":1,"current":0,"work_start":0,"work_end":1})");
}

TEST(VideoSource, Forms) {
  EXPECT_EQ(json::to_text(VideoSource(Blank{})).value(), "\"Blank\"");
  EXPECT_EQ(json::to_text(VideoSource(File{"/tmp/a.mov"})).value(),
            R"({"File":{"path":"/tmp/a.mov"}})");
  EXPECT_EQ(json::from_text<VideoSource>(R"({"Blank":null})").value(), VideoSource(Blank{}));
  EXPECT_EQ(json::from_text<VideoSource>(R"({"File":{"x":1,"path":"p"}})").value(),
            VideoSource(File{"p"}));

  struct Bad {
    const char* text;
    const char* message;
  };
  const Bad cases[] = {
      {"\"blank\"", "unknown variant `blank`, expected `Blank` or `File`"},
      {"\"File\"", "invalid type: unit variant, expected struct variant"},
      {R"({"File":"p"})", "invalid type: string \"p\", expected struct variant"},
      {R"({"File":{}})", "missing field `path`"},
      {R"({"Blank":1})", "invalid type: integer `1`, expected unit"},
      {R"({"Still":null})", "unknown variant `Still`, expected `Blank` or `File`"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {"3", "invalid type: integer `3`, expected string or map"},
  };
  for (const Bad& bad : cases) {
    auto result = json::from_text<VideoSource>(bad.text);
    ASSERT_FALSE(result.has_value()) << bad.text;
    EXPECT_EQ(result.error().message, bad.message) << bad.text;
  }
}

}  // namespace
