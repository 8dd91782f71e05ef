// Timeline stepping, time and repair.
#include "doc/video/timeline.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::doc::video {
namespace {

bool usable_rate(float fps) { return std::isfinite(fps) && fps > 0.0f; }

}  // namespace

Timeline::Timeline(std::uint64_t frames, float rate)
    : fps(usable_rate(rate) ? rate : 30.0f),
      duration(std::max<std::uint64_t>(frames, 1)),
      current(0),
      work_start(0),
      work_end(duration) {}

void Timeline::step(std::int64_t delta) {
  // |delta| as unsigned, also for the most negative value.
  std::uint64_t m = delta < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(delta)
                              : static_cast<std::uint64_t>(delta);
  std::uint64_t target = 0;
  if (delta >= 0) {
    target = current > std::numeric_limits<std::uint64_t>::max() - m
                 ? std::numeric_limits<std::uint64_t>::max()
                 : current + m;
  } else {
    target = current < m ? 0 : current - m;
  }
  std::uint64_t last = duration == 0 ? 0 : duration - 1;
  current = std::min(target, last);
}

float Timeline::time() const {
  float r = std::isnan(fps) ? 0.001f : fps;
  r = std::max(r, 0.001f);
  return static_cast<float>(current) / r;
}

void Timeline::clamp() {
  duration = std::max<std::uint64_t>(duration, 1);
  if (!usable_rate(fps)) {
    fps = 30.0f;
  }
  current = std::min(current, duration - 1);
  work_start = std::min(work_start, duration - 1);
  if (work_end > work_start) {
    work_end = std::min(work_end, duration);
  } else {
    work_end = work_start + 1;
  }
}

}  // namespace ostrel::doc::video
