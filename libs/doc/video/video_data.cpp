// Video data construction and the metadata comparison.
#include "doc/video/video_data.hpp"

#include <utility>

namespace ostrel::doc::video {

VideoData::VideoData(std::vector<raster::Surface> frames_, float rate)
    : frames(std::move(frames_)), fps(rate) {}

bool VideoData::same_meta(const VideoData& other) const {
  bool originals = original_frames.has_value() == other.original_frames.has_value() &&
                   (!original_frames || original_frames->size() == other.original_frames->size());
  return frames.size() == other.frames.size() && originals && source == other.source &&
         fps == other.fps && show_altered == other.show_altered;
}

}  // namespace ostrel::doc::video
