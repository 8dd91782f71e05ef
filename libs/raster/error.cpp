// Messages of the raster error.
#include "raster/error.hpp"

#include <ostream>

#include <fmt/format.h>

namespace ostrel::raster {

Error Error::length_mismatch(std::string_view what, std::size_t given, std::size_t expected) {
  return {ErrorKind::LengthMismatch, 0,
          fmt::format("{} (got {}, expected {})", what, given, expected)};
}

std::string Error::message() const {
  switch (kind) {
    case ErrorKind::TooLarge:
      return "requested surface allocation is too large";
    case ErrorKind::OutOfMemory:
      return fmt::format("not enough memory to allocate {} bytes", bytes);
    case ErrorKind::LengthMismatch:
    case ErrorKind::OutOfRange:
      break;
  }
  return detail;
}

std::ostream& operator<<(std::ostream& out, const Error& e) { return out << e.message(); }

}  // namespace ostrel::raster
