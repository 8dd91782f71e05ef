// The per-thread state the blend arithmetic reads (the active CMYK space, the Lab mixing flag,
// the float flag), captured from one thread and installed on another.
//
// oneTBB tasks do not inherit thread-local state, and a thread waiting for nested parallel work
// may run another task meanwhile. So every piece of compositing work installs its state inside
// the task that runs it (`with_state`), and the install isolates the work: while it waits for
// parallel work of its own, the thread takes no task from outside, which would otherwise run
// with this state. Parallel loops that blend inside a render capture the state first and install
// it again in each of their tasks.
#pragma once

#include <utility>

#include "base/parallel.hpp"
#include "color/cmyk.hpp"
#include "compose/psblend.hpp"

namespace ostrel::compose {

struct RenderState {
  color::convert::CmykSpaceRef cmyk_space;
  bool lab_mix = false;
  bool hdr = false;
};

// The calling thread's state.
inline RenderState capture_state() {
  return {color::convert::active_cmyk_space(), psblend::lab_mix(), psblend::hdr()};
}

// Runs f with the Lab mixing flag and the float flag set, both restored afterwards (also when f
// unwinds); nested parallel waits take no outside task meanwhile.
template <class F>
decltype(auto) in_blend_space(bool lab, bool float_depth, F&& f) {
  return psblend::with_lab_mix(lab, [&]() -> decltype(auto) {
    return psblend::with_hdr(float_depth, [&]() -> decltype(auto) {
      return base::isolated([&]() -> decltype(auto) { return std::forward<F>(f)(); });
    });
  });
}

// Runs f with the whole state installed: the CMYK space (an absent one clears the thread's),
// then the two flags.
template <class F>
decltype(auto) with_state(const RenderState& state, F&& f) {
  return color::convert::with_cmyk_space(state.cmyk_space, [&]() -> decltype(auto) {
    return in_blend_space(state.lab_mix, state.hdr, std::forward<F>(f));
  });
}

}  // namespace ostrel::compose
