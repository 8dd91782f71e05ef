// The thread count of a parallel unit job.
#include "compose/effects/units.hpp"

namespace ostrel::compose::effects::distance {

int par_threads(std::size_t work) {
  if (work < PAR_MIN_WORK) {
    return 1;
  }
  int available = base::pool_threads();
  if (available < 1) {
    return 1;
  }
  return std::min(available, PAR_MAX_THREADS);
}

}  // namespace ostrel::compose::effects::distance
