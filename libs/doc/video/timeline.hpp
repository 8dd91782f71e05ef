// The document's frame timeline and where a video layer's footage came from.
//
// A timeline read from a file is used as stored until `clamp` repairs it; every operation here
// accepts any field values, a zero duration and a NaN frame rate included.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "base/json/codec.hpp"

namespace ostrel::doc::video {

struct Timeline {
  float fps = 30.0f;
  std::uint64_t duration = 1;  // number of frames
  std::uint64_t current = 0;   // index of the current frame
  std::uint64_t work_start = 0;
  std::uint64_t work_end = 1;  // exclusive

  Timeline() = default;
  // `frames` frames (at least 1) at `rate` (30 unless finite and positive), the work area the
  // whole timeline.
  Timeline(std::uint64_t frames, float rate);

  // Moves the current frame by `delta`, stopping at the first and last frames.
  void step(std::int64_t delta);
  // Seconds of the current frame.
  float time() const;
  // Restores the invariants: duration >= 1, finite positive fps, current and work_start inside,
  // work_start < work_end <= duration.
  void clamp();

  friend bool operator==(const Timeline&, const Timeline&) = default;
};

constexpr auto json_schema(std::type_identity<Timeline>) {
  using namespace base::json;
  return record<Timeline>(
      "Timeline", field("fps", &Timeline::fps), field("duration", &Timeline::duration),
      field("current", &Timeline::current), field("work_start", &Timeline::work_start).or_default(),
      field("work_end", &Timeline::work_end));
}

struct Blank {
  friend bool operator==(const Blank&, const Blank&) = default;
};

struct File {
  std::string path;
  friend bool operator==(const File&, const File&) = default;
};

// Frames made blank in the editor, or footage read from a file. JSON: "Blank" or
// {"File": {"path": ...}}.
using VideoSource = std::variant<Blank, File>;

}  // namespace ostrel::doc::video

template <>
struct ostrel::base::json::Codec<ostrel::doc::video::VideoSource> {
  static constexpr bool defined = true;
  using VideoSource = ostrel::doc::video::VideoSource;
  static constexpr std::string_view NAMES[] = {"Blank", "File"};

  template <class S>
  static bool save(S& sink, const VideoSource& source) {
    if (const auto* file = std::get_if<ostrel::doc::video::File>(&source)) {
      return sink.begin_variant("VideoSource", 1, "File") && sink.begin_record("File") &&
             sink.begin_field("path") && sink.string(file->path) && sink.end_field() &&
             sink.end_record() && sink.end_variant();
    }
    return sink.unit_variant("VideoSource", 0, "Blank");
  }

  template <class J>
  static Status read(const J& json, VideoSource& out) {
    const typename J::string_t* name = nullptr;
    const J* content = nullptr;
    if (json.is_string()) {
      name = &json.template get_ref<const typename J::string_t&>();
    } else if (json.is_object()) {
      if (json.size() != 1) {
        return std::unexpected(invalid_value("map", "map with a single key"));
      }
      name = &json.begin().key();
      content = &json.begin().value();
    } else {
      return std::unexpected(invalid_type(describe(json), "string or map"));
    }
    if (*name == "Blank") {
      if (content && !content->is_null()) {
        return std::unexpected(invalid_type(describe(*content), "unit"));
      }
      out = ostrel::doc::video::Blank{};
      return {};
    }
    if (*name != "File") {
      return std::unexpected(unknown_variant(*name, NAMES));
    }
    if (!content) {
      return std::unexpected(invalid_type("unit variant", "struct variant"));
    }
    if (!content->is_object()) {
      return std::unexpected(invalid_type(describe(*content), "struct variant"));
    }
    ostrel::doc::video::File file;
    if (auto status = read_key(*content, "path", file.path); !status) {
      return status;
    }
    out = std::move(file);
    return {};
  }
};
