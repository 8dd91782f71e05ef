// The frames of a video layer with their source, rate and which list is shown.
#pragma once

#include <optional>
#include <vector>

#include "doc/video/timeline.hpp"
#include "raster/surface.hpp"

namespace ostrel::doc::video {

struct VideoData {
  std::vector<raster::Surface> frames;  // as edited
  std::optional<std::vector<raster::Surface>> original_frames;
  VideoSource source;
  float fps = 30.0f;  // of the footage, stored as given
  bool show_altered = true;

  // The frames at `rate`, blank source, no originals, the edited frames shown.
  VideoData(std::vector<raster::Surface> frames, float rate);

  // Source, rate, the shown list and the frame counts, without looking at any pixel.
  bool same_meta(const VideoData& other) const;

  // Everything, frames included: a painted frame makes the layer (and its document) differ.
  friend bool operator==(const VideoData&, const VideoData&) = default;
};

}  // namespace ostrel::doc::video
