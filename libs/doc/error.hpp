// The error of the document library: one value whose message is the text the user sees.
#pragma once

#include <string>

namespace ostrel::doc {

struct Error {
  std::string message;

  friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace ostrel::doc
