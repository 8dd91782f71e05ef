// Paths attached to the document in a role: a layer's vector mask and the document's clipping
// path. `VectorMask{path}` is a new mask: enabled, linked, full density, no feather. Neither record
// limits its numbers; the code that renders a mask clamps them.
#pragma once

#include <string>
#include <type_traits>

#include "base/json/schema.hpp"
#include "doc/vector/path.hpp"

namespace ostrel::doc::vector {

struct VectorMask {
  Path path;
  bool enabled = true;   // a disabled mask stays on the layer without effect
  bool linked = true;    // moves with the layer's content
  float density = 1.0f;  // strength, 1 = full
  float feather = 0.0f;  // edge softening in document pixels

  friend bool operator==(const VectorMask&, const VectorMask&) = default;
};

struct ClippingPath {
  std::string name;  // the document path that clips on output
  float flatness = 0;

  friend bool operator==(const ClippingPath&, const ClippingPath&) = default;
};

// Every key is required on reading.
constexpr auto json_schema(std::type_identity<VectorMask>) {
  using namespace base::json;
  return record<VectorMask>(
      "VectorMask", field("path", &VectorMask::path), field("enabled", &VectorMask::enabled),
      field("linked", &VectorMask::linked), field("density", &VectorMask::density),
      field("feather", &VectorMask::feather));
}

constexpr auto json_schema(std::type_identity<ClippingPath>) {
  using namespace base::json;
  return record<ClippingPath>("ClippingPath", field("name", &ClippingPath::name),
                              field("flatness", &ClippingPath::flatness));
}

}  // namespace ostrel::doc::vector
