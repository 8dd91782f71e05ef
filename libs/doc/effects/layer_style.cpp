// Whether a layer style draws anything.
#include "doc/effects/layer_style.hpp"

#include <algorithm>

namespace ostrel::doc {

bool Effects::draws_anything() const {
  return enabled && std::any_of(items.begin(), items.end(), [](const effects::Effect& effect) {
           return effects::enabled(effect);
         });
}

}  // namespace ostrel::doc
