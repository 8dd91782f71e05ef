// Smart-object construction.
#include "doc/smart_object.hpp"

#include <utility>

namespace ostrel::doc {

SmartObject::SmartObject(SmartSource source_, const geom::Affine& transform_,
                         std::optional<raster::Surface> cache_)
    : contents_id(SmartContentsId::fresh()),
      source(std::move(source_)),
      transform(transform_),
      cache(std::move(cache_)) {}

}  // namespace ostrel::doc
