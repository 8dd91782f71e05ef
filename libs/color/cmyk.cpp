// The per-thread CMYK cell, the CMYK conversions and the process-wide default transforms.
#include "color/cmyk.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "color/cmyk_profiles.hpp"

namespace ostrel::color::convert {

namespace {

// The conversions run once per pixel: they read a plain pointer to the active space (no reference
// count traffic), which the owning cell below keeps in step with the shared pointer it holds.
thread_local const CmykSpace* ACTIVE_SPACE = nullptr;
// Set once the thread's cell has been destroyed; the flag itself has no destructor, so it stays
// readable while the thread's other per-thread values are torn down.
thread_local bool CELL_GONE = false;

struct Cell {
  CmykSpaceRef held;
  ~Cell() {
    CELL_GONE = true;
    ACTIVE_SPACE = nullptr;
    held.reset();
  }
};

[[noreturn]] void cell_gone() {
  std::fputs("ostrel: the CMYK working space of a thread was used while the thread was ending\n",
             stderr);
  std::abort();
}

// The calling thread's active space.
thread_local Cell ACTIVE_CMYK;

}  // namespace

bool detail::has_active_cmyk_space() {
  if (CELL_GONE) {
    cell_gone();
  }
  return ACTIVE_SPACE != nullptr;
}

CmykSpaceRef detail::exchange_active_cmyk_space(CmykSpaceRef next) {
  if (CELL_GONE) {
    cell_gone();
  }
  CmykSpaceRef previous = std::move(ACTIVE_CMYK.held);
  ACTIVE_CMYK.held = std::move(next);
  ACTIVE_SPACE = ACTIVE_CMYK.held.get();
  return previous;
}

void detail::restore_active_cmyk_space(CmykSpaceRef saved) noexcept {
  if (CELL_GONE) {
    saved.reset();
    cell_gone();
  }
  ACTIVE_CMYK.held = std::move(saved);
  ACTIVE_SPACE = ACTIVE_CMYK.held.get();
}

CmykSpaceRef active_cmyk_space() {
  if (CELL_GONE) {
    cell_gone();
  }
  return ACTIVE_CMYK.held;
}

namespace {

template <class Build>
std::optional<CmykTransform> build_default(Build build) {
  try {
    return build();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

const CmykTransform* cmyk_to_srgb_transform() {
  static const std::optional<CmykTransform> T = build_default(detail::build_cmyk_to_srgb_default);
  return T ? &*T : nullptr;
}

const CmykTransform* srgb_to_cmyk_transform() {
  static const std::optional<CmykTransform> T = build_default(detail::build_srgb_to_cmyk_default);
  return T ? &*T : nullptr;
}

Rgb cmyk_to_rgb(Cmyk cmyk) {
  Rgb out = {0.0f, 0.0f, 0.0f};
  if (const CmykSpace* space = ACTIVE_SPACE) {
    space->to_srgb.eval(cmyk.data(), out.data());
    return out;
  }
  if (CELL_GONE) {
    cell_gone();
  }
  if (const CmykTransform* t = cmyk_to_srgb_transform()) {
    t->eval(cmyk.data(), out.data());
    return out;
  }
  return cmyk_to_rgb_naive(cmyk);
}

Cmyk rgb_to_cmyk(Rgb rgb) {
  Rgb clamped;
  for (int i = 0; i < 3; ++i) {
    float v = rgb[i];
    clamped[i] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);  // NaN stays NaN
  }
  Cmyk out = {0.0f, 0.0f, 0.0f, 0.0f};
  if (const CmykSpace* space = ACTIVE_SPACE) {
    space->from_srgb.eval(clamped.data(), out.data());
    return out;
  }
  if (CELL_GONE) {
    cell_gone();
  }
  if (const CmykTransform* t = srgb_to_cmyk_transform()) {
    t->eval(clamped.data(), out.data());
    return out;
  }
  return rgb_to_cmyk_naive(rgb);
}

}  // namespace ostrel::color::convert
