// The one error type of colour management: profile reading, profile evaluation, transform
// building and pixel conversion. Its message is the text shown to users.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace ostrel::cms {

struct CmsError {
  enum class Kind : std::uint8_t {
    Truncated,    // "ICC profile is truncated"
    NotIcc,       // "not an ICC profile (missing 'acsp' signature)"
    Invalid,      // "invalid ICC profile: " + detail
    Unsupported,  // "unsupported ICC feature: " + detail
    OutOfMemory,  // "not enough memory for colour management"
    Usage,        // a caller's request that cannot be served; the detail is the whole message
  };

  Kind kind = Kind::Invalid;
  std::string detail;

  std::string message() const;

  static CmsError truncated() { return {Kind::Truncated, {}}; }
  static CmsError not_icc() { return {Kind::NotIcc, {}}; }
  static CmsError invalid(std::string detail) { return {Kind::Invalid, std::move(detail)}; }
  static CmsError unsupported(std::string detail) { return {Kind::Unsupported, std::move(detail)}; }
  static CmsError out_of_memory() { return {Kind::OutOfMemory, {}}; }
  static CmsError usage(std::string detail) { return {Kind::Usage, std::move(detail)}; }

  friend bool operator==(const CmsError&, const CmsError&) = default;
};

template <class T>
using CmsResult = std::expected<T, CmsError>;

// Stops the process on a broken internal invariant (never reachable from outside data).
[[noreturn]] void fatal(const char* message);

}  // namespace ostrel::cms
