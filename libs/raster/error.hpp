// The raster library's error: allocation failures of surfaces and tiles, and the caller mistakes
// (wrong buffer lengths, indices out of range) that the region operations report as values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <iosfwd>
#include <string>

namespace ostrel::raster {

enum class ErrorKind : std::uint8_t {
  TooLarge,        // a byte count that does not fit a machine word
  OutOfMemory,     // a valid byte count whose reservation failed
  LengthMismatch,  // a buffer whose length does not fit the region or pixel it describes
  OutOfRange,      // an index past what the surface has (a channel, a sample)
};

struct Error {
  ErrorKind kind = ErrorKind::TooLarge;
  std::size_t bytes = 0;  // OutOfMemory: the byte count whose reservation failed
  std::string detail;     // LengthMismatch, OutOfRange: the whole sentence

  static Error too_large() { return {ErrorKind::TooLarge, 0, {}}; }
  static Error out_of_memory(std::size_t bytes) { return {ErrorKind::OutOfMemory, bytes, {}}; }
  // "<what> (got <given>, expected <expected>)".
  static Error length_mismatch(std::string_view what, std::size_t given, std::size_t expected);
  static Error out_of_range(std::string message) {
    return {ErrorKind::OutOfRange, 0, std::move(message)};
  }

  bool is_allocation() const {
    return kind == ErrorKind::TooLarge || kind == ErrorKind::OutOfMemory;
  }

  // The user-facing text: "requested surface allocation is too large", "not enough memory to
  // allocate 262144 bytes", or the sentence of a caller mistake.
  std::string message() const;

  friend bool operator==(const Error&, const Error&) = default;
};

// The shared name of the raster error wherever memory is what failed.
using AllocationError = Error;

template <class T = void>
using Result = std::expected<T, Error>;

std::ostream& operator<<(std::ostream& out, const Error& e);

}  // namespace ostrel::raster
