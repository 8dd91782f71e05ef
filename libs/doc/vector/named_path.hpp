// One entry of a document's saved paths: a name, the path, and the raw PSD path data carried over
// from a PSD file (absent on entries that commands create). Names need not be unique.
#pragma once

#include <optional>
#include <string>

#include "doc/shared_bytes.hpp"
#include "doc/vector/path.hpp"

namespace ostrel::doc::vector {

struct NamedPath {
  std::string name;
  Path path;
  std::optional<SharedBytes> psd_raw;  // shared by copies

  friend bool operator==(const NamedPath&, const NamedPath&) = default;
};

}  // namespace ostrel::doc::vector
