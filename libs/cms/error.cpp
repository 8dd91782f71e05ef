// Display texts of the colour-management error.
#include "cms/error.hpp"

#include <cstdio>
#include <cstdlib>

namespace ostrel::cms {

std::string CmsError::message() const {
  switch (kind) {
    case Kind::Truncated:
      return "ICC profile is truncated";
    case Kind::NotIcc:
      return "not an ICC profile (missing 'acsp' signature)";
    case Kind::Invalid:
      return "invalid ICC profile: " + detail;
    case Kind::Unsupported:
      return "unsupported ICC feature: " + detail;
    case Kind::OutOfMemory:
      return "not enough memory for colour management";
    case Kind::Usage:
      return detail;
  }
  return detail;
}

void fatal(const char* message) {
  std::fprintf(stderr, "colour management: %s\n", message);
  std::abort();
}

}  // namespace ostrel::cms
