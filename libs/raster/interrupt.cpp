// Progress clamping and the do-nothing callables of interrupts.
#include "raster/interrupt.hpp"

#include <cmath>
#include <ostream>

namespace ostrel::raster {

bool never() { return false; }

void ignore(float) {}

void Interrupt::progress(float fraction) const {
  if (!std::isfinite(fraction)) {
    return;
  }
  if (fraction < 0.0f) {
    fraction = 0.0f;
  } else if (fraction > 1.0f) {
    fraction = 1.0f;
  }
  progress_(fraction);
}

std::ostream& operator<<(std::ostream& out, Cancelled c) { return out << c.message(); }

}  // namespace ostrel::raster
